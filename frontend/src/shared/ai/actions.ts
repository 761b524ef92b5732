import { executePrompt } from "./client";
import type { AiSettings, PromptPreset } from "@/shared/settings/settings";
import { errorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";

export type ShortField = "gratitude" | "memory" | "accomplishments";
export type ShortFields = Record<ShortField, string>;

const SHORT_FIELDS: Array<[ShortField, string]> = [
  ["gratitude", "Gratitude"],
  ["memory", "Memory"],
  ["accomplishments", "Accomplishments"],
];

const isBlank = (text: string) => text.trim() === "";

/** Whether the AI actions are offered at all for this journal text. */
export function aiReady(ai: AiSettings, journal: string): boolean {
  return ai.enabled && ai.hasSavedKey && !isBlank(journal);
}

/** Sends one prompt to the provider the AI settings name. */
export const ask = (ai: AiSettings, prompt: string) =>
  executePrompt({
    prompt,
    provider: ai.provider,
    baseUrl: ai.baseUrl,
    model: ai.model,
  });

function autofillPrompt(
  journal: string,
  accomplishmentsLine: string,
  formatLine: string,
): string {
  return [
    "Analyze the following journal entry and extract relevant content for these fields:",
    "",
    "1. Gratitude: A single sentence expressing something the person is grateful for",
    "2. Memory: A single sentence capturing a memorable moment from the day",
    accomplishmentsLine,
    "",
    'Return ONLY a JSON object with keys "gratitude", "memory", and "accomplishments". If any field cannot be determined from the journal, use an empty string.',
    "",
    "Journal Entry:",
    journal,
    "",
    "Return format:",
    formatLine,
  ].join("\n");
}

/** The autofill prompt asking for accomplishments as one comma-separated text. */
function autofillPromptCommaList(journal: string): string {
  return autofillPrompt(
    journal,
    "3. Accomplishments: A comma-separated list of things accomplished (keep each item short)",
    '{"gratitude": "...", "memory": "...", "accomplishments": "..."}',
  );
}

/** The autofill prompt asking for accomplishments one per line. */
export function autofillPromptLineList(journal: string): string {
  return autofillPrompt(
    journal,
    "3. Accomplishments: A list of things accomplished, one per line. Each line should start with a capital letter and be concise. Separate items with newline characters (\\n).",
    '{"gratitude": "...", "memory": "...", "accomplishments": "Item one\\nItem two\\nItem three"}',
  );
}

/** The AI's autofill answer as an object; a json code fence around it is allowed. */
export function parseAutofillAnswer(answer: string): Record<string, unknown> {
  const text = answer
    .trim()
    .replace(/^```json\n?/, "")
    .replace(/\n?```$/, "");
  const parsed: unknown = JSON.parse(text);
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) {
    throw new Error("The AI answer is not a JSON object");
  }
  return parsed as Record<string, unknown>;
}

/** The toast of an autofill that failed, in every view. */
export function reportAutofillError(error: unknown): void {
  toast({
    title: "Autofill Error",
    description: errorMessage(error, "Failed to autofill fields"),
    variant: "destructive",
  });
}

/**
 * Fills the blank short fields from the journal through the AI. Fields that
 * hold text (read again when the answer arrives) are left alone.
 */
export async function runAutofill({
  ai,
  journal,
  getFields,
  setField,
  setBusy,
}: {
  ai: AiSettings;
  journal: string;
  getFields: () => ShortFields;
  setField: (field: ShortField, value: string) => void;
  setBusy: (busy: boolean) => void;
}): Promise<void> {
  if (!aiReady(ai, journal)) return;
  if (SHORT_FIELDS.some(([field]) => !isBlank(getFields()[field]))) {
    toast({
      title: "Existing Content Detected",
      description:
        "Autofill will only fill empty fields. Existing content in gratitude, memory, or accomplishments will be preserved.",
    });
  }
  setBusy(true);
  toast({
    title: "Asking AI to work its magic...",
    description: "Analyzing your journal entry",
  });
  try {
    const answer = parseAutofillAnswer(
      await ask(ai, autofillPromptCommaList(journal)),
    );
    const current = getFields();
    const filled: string[] = [];
    for (const [field, label] of SHORT_FIELDS) {
      const value = answer[field];
      if (
        typeof value === "string" &&
        value !== "" &&
        isBlank(current[field])
      ) {
        setField(field, value);
        filled.push(label);
      }
    }
    if (filled.length > 0) {
      toast({
        title: "Fields Autofilled",
        description: `Filled: ${filled.join(", ")}. Existing content was preserved.`,
      });
    } else {
      toast({
        title: "No Changes Made",
        description:
          "All fields already have content. Clear fields first if you want to autofill them.",
      });
    }
  } catch (error) {
    reportAutofillError(error);
  } finally {
    setBusy(false);
  }
}

/** The prompt of a preset: the journal, a rule line, then the preset's instruction. */
function presetPrompt(journal: string, preset: PromptPreset): string {
  return `${journal}\n---\n${preset.template}`;
}

/** The journal after a preset's answer: replaced, or the answer appended below a rule. */
function applyPresetAnswer(
  journal: string,
  answer: string,
  preset: PromptPreset,
): string {
  return preset.outputMode === "replace"
    ? answer
    : `${journal}\n\n---\n\n${answer}`;
}

/**
 * Runs the preset at `index` on the journal and hands the result to
 * `setJournal`. Does nothing when AI is not ready or no preset stands there.
 */
export async function runPromptPreset({
  ai,
  index,
  journal,
  setJournal,
  setRunning,
}: {
  ai: AiSettings;
  index: number;
  journal: string;
  setJournal: (text: string) => void;
  setRunning: (running: boolean) => void;
}): Promise<void> {
  const preset = ai.prompts[index];
  if (!aiReady(ai, journal) || !preset) return;
  setRunning(true);
  toast({ title: "Asking AI to work its magic...", description: preset.label });
  try {
    const answer = await ask(ai, presetPrompt(journal, preset));
    setJournal(applyPresetAnswer(journal, answer, preset));
    toast({
      title: "AI Processing Complete",
      description: `Applied: ${preset.label}`,
    });
  } catch (error) {
    toast({
      title: "AI Error",
      description: errorMessage(error, "Failed to process prompt"),
      variant: "destructive",
    });
  } finally {
    setRunning(false);
  }
}
