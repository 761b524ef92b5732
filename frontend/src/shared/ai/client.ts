// The AI client: the four AI commands as the views use them. A failed
// envelope throws its text, or the call's own fallback when it has none; a
// call the command layer rejects passes through as it came.

import {
  CommandError,
  type PromptRequest,
  aiClearApiKey,
  aiExecutePrompt,
  aiKeyStatus,
  aiSaveApiKey,
} from "@/lib/commands";

export type { PromptRequest };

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
  await withFallback(aiSaveApiKey(key), "Failed to save API key");
}

/** Removes the provider key from the keychain. */
export async function clearApiKey(): Promise<void> {
  await withFallback(aiClearApiKey(), "Failed to clear API key");
}

/** Whether a provider key is stored in the keychain. */
export async function checkApiKeyStatus(): Promise<boolean> {
  const data = await withFallback(aiKeyStatus(), "Failed to check key status");
  return data?.hasKey ?? false;
}

/** Sends one prompt to the chosen provider and resolves with its answer text. */
export async function executePrompt(request: PromptRequest): Promise<string> {
  const data = await withFallback(
    aiExecutePrompt(request),
    "Failed to execute prompt",
  );
  return data?.response ?? "";
}
