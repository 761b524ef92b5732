import {
  CommandError,
  type PromptRequest,
  aiExecutePrompt,
  aiKeyStatus,
} from "@/lib/commands";

export type { PromptRequest };

/** A failed envelope without a text of its own fails with `fallback`. */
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

/** Whether an AI provider key is stored in the keychain. */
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
