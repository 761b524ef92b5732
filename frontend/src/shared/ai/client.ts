// The AI client: the four AI commands as the views use them. A failed
// envelope throws its text, or the call's own fallback when it has none; a
// call the command layer rejects passes through as it came.

import { CommandError, invoke } from "@/lib/commands";

export interface PromptRequest {
  prompt: string;
  provider: string;
  model: string;
  baseUrl?: string;
}

async function withFallback<T>(call: Promise<T>, fallback: string): Promise<T> {
  try {
    return await call;
  } catch (error) {
    if (error instanceof CommandError && error.message === "") {
      throw new CommandError(fallback, error.code);
    }
    throw error;
  }
}

/** Stores the provider key in the keychain, exactly as given. */
export async function saveApiKey(key: string): Promise<void> {
  await withFallback(
    invoke("ai_save_api_key", { apiKey: key }),
    "Failed to save API key",
  );
}

/** Removes the provider key from the keychain. */
export async function clearApiKey(): Promise<void> {
  await withFallback(invoke("ai_clear_api_key"), "Failed to clear API key");
}

/** Whether a provider key is stored in the keychain. */
export async function checkApiKeyStatus(): Promise<boolean> {
  const data = await withFallback(
    invoke("ai_key_status"),
    "Failed to check key status",
  );
  return data?.hasKey ?? false;
}

/** Sends one prompt to the chosen provider and resolves with its answer text. */
export async function executePrompt(request: PromptRequest): Promise<string> {
  const data = await withFallback(
    invoke("ai_execute_prompt", {
      prompt: request.prompt,
      provider: request.provider,
      model: request.model,
      baseUrl: request.baseUrl,
    }),
    "Failed to execute prompt",
  );
  return data?.response ?? "";
}
