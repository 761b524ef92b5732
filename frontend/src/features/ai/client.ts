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
