import { invokeRaw } from "@/lib/bridge";

interface KeyStatusEnvelope {
  success: boolean;
  data?: { hasKey?: boolean };
  error?: string;
}

/** Whether an AI provider key is stored in the keychain. */
export async function checkApiKeyStatus(): Promise<boolean> {
  const answer = await invokeRaw<KeyStatusEnvelope>("ai_key_status");
  if (answer.success) return answer.data?.hasKey ?? false;
  throw new Error(answer.error || "Failed to check key status");
}

export interface PromptRequest {
  prompt: string;
  provider: string;
  model: string;
  baseUrl?: string;
}

interface PromptEnvelope {
  success: boolean;
  data?: { response?: string };
  error?: string;
}

/** Sends one prompt to the chosen provider and resolves with its answer text. */
export async function executePrompt(request: PromptRequest): Promise<string> {
  const answer = await invokeRaw<PromptEnvelope>("ai_execute_prompt", {
    prompt: request.prompt,
    provider: request.provider,
    model: request.model,
    baseUrl: request.baseUrl,
  });
  if (answer.success) return answer.data?.response ?? "";
  throw new Error(answer.error || "Failed to execute prompt");
}
