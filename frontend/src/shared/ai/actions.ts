// The AI actions on a day's journal text that the writing views share: the
// start conditions, the request under the AI settings, the prompts, the
// reading of an autofill answer, and the preset run and autofill of the
// Today view and the calendar (the zen writer runs its own autofill).

import { errorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import type { AiSettings } from "@/shared/settings/settings";
import { type PromptRequest, executePrompt } from "./client";
import type { PromptPreset } from "./presets";
import { CUSTOM_ENDPOINT_PROVIDER } from "./providers";

export type ShortField = "gratitude" | "memory" | "accomplishments";
export type ShortFields = Record<ShortField, string>;

export const SHORT_FIELDS: ShortField[] = [
  "gratitude",
  "memory",
  "accomplishments",
];

const FIELD_NAMES: ShortFields = {
  gratitude: "Gratitude",
  memory: "Memory",
  accomplishments: "Accomplishments",
};

export const isBlank = (text: string) => text.trim() === "";

/** Whether the AI actions may start on this journal text. */
export function aiReady(ai: AiSettings, journal: string): boolean {
  return ai.enabled && ai.hasSavedKey && !isBlank(journal);
}

/**
 * The request of one prompt under the AI settings. A typed base URL goes
 * only with the provider it was typed for: sent with another provider's
 * prompt it would carry that provider's key to the typed host.
 */
export function promptRequest(ai: AiSettings, prompt: string): PromptRequest {
  const request: PromptRequest = {
    prompt,
    provider: ai.provider,
    model: ai.model,
  };
  if (ai.provider === CUSTOM_ENDPOINT_PROVIDER && ai.baseUrl !== undefined) {
    request.baseUrl = ai.baseUrl;
  }
  return request;
}

/** Sends one prompt under the AI settings and resolves with the answer. */
export const ask = (ai: AiSettings, prompt: string) =>
  executePrompt(promptRequest(ai, prompt));

// The two autofill prompts differ in how they ask for accomplishments.
const COMMA_LIST_LINE =
  "3. Accomplishments: A comma-separated list of things accomplished (keep each item short)";
const COMMA_LIST_FORMAT =
  '{"gratitude": "...", "memory": "...", "accomplishments": "..."}';
const LINE_LIST_LINE =
  "3. Accomplishments: A list of things accomplished, one per line. Each line should start with a capital letter and be concise. Separate items with newline characters (\\n).";
const LINE_LIST_FORMAT =
  '{"gratitude": "...", "memory": "...", "accomplishments": "Item one\\nItem two\\nItem three"}';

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

/** The autofill prompt of the Today view and the calendar. */
export const autofillPromptCommaList = (journal: string) =>
  autofillPrompt(journal, COMMA_LIST_LINE, COMMA_LIST_FORMAT);

/** The autofill prompt of the zen writer. */
export const autofillPromptLineList = (journal: string) =>
  autofillPrompt(journal, LINE_LIST_LINE, LINE_LIST_FORMAT);

/**
 * The values of an autofill answer: its JSON, trimmed, may come inside a
 * fence opened by ```json. Throws the parser's error when it is not JSON.
 */
export function readAutofillAnswer(answer: string): Record<string, unknown> {
  let text = answer.trim();
  if (text.startsWith("```json")) text = text.slice(7).replace(/^\n/, "");
  if (text.endsWith("```")) text = text.slice(0, -3).replace(/\n$/, "");
  const parsed: unknown = JSON.parse(text);
  // JSON that is no object names no field.
  return typeof parsed === "object" && parsed !== null
    ? (parsed as Record<string, unknown>)
    : {};
}

/** The toast of an autofill that failed, in every view. */
export function reportAutofillError(error: unknown): void {
  toast({
    title: "Autofill Error",
    description: errorMessage(error, "Failed to autofill fields"),
    variant: "destructive",
  });
}

/** Says which fields an autofill filled, or that it filled none. */
export function reportAutofillResult(filled: ShortField[]): void {
  toast(
    filled.length > 0
      ? {
          title: "Fields Autofilled",
          description: `Filled: ${filled.map((f) => FIELD_NAMES[f]).join(", ")}. Existing content was preserved.`,
        }
      : {
          title: "No Changes Made",
          description:
            "All fields already have content. Clear fields first if you want to autofill them.",
        },
  );
}

/** The values an autofill answer gives the fields `canFill` lets it fill. */
export function valuesToFill(
  answer: Record<string, unknown>,
  canFill: (field: ShortField, value: string) => boolean,
): Partial<ShortFields> {
  const values: Partial<ShortFields> = {};
  for (const field of SHORT_FIELDS) {
    const value = answer[field];
    if (typeof value === "string" && canFill(field, value)) {
      values[field] = value;
    }
  }
  return values;
}

/** An AI change of the other fields: what they held before, what it wrote. */
export interface FieldsChange {
  before: Partial<ShortFields>;
  after: Partial<ShortFields>;
}

/**
 * Fills the blank short fields from the journal through the AI. A field is
 * set only if it was blank when the action started and still is when the
 * answer arrives, so nothing typed meanwhile is overwritten.
 */
export async function runAutofill({
  ai,
  journal,
  getFields,
  setField,
  setBusy,
  record,
  wanted = () => true,
}: {
  ai: AiSettings;
  journal: string;
  getFields: () => ShortFields;
  setField: (field: ShortField, value: string) => void;
  setBusy: (busy: boolean) => void;
  /** Hears of the fields filled, so that they can be emptied again. */
  record?: (change: FieldsChange) => void;
  /** False once the answer has nowhere to go; it is then dropped unseen. */
  wanted?: () => boolean;
}): Promise<void> {
  if (!aiReady(ai, journal)) return;
  const before = getFields();
  if (SHORT_FIELDS.some((field) => !isBlank(before[field]))) {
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
    const answer = readAutofillAnswer(
      await ask(ai, autofillPromptCommaList(journal)),
    );
    if (!wanted()) return;
    const now = getFields();
    const values = valuesToFill(
      answer,
      (field, value) =>
        value !== "" && isBlank(before[field]) && isBlank(now[field]),
    );
    const filled = SHORT_FIELDS.filter((field) => field in values);
    if (filled.length > 0) {
      const previous: Partial<ShortFields> = {};
      for (const field of filled) previous[field] = now[field];
      record?.({ before: previous, after: values });
    }
    for (const field of filled) setField(field, values[field]!);
    reportAutofillResult(filled);
  } catch (error) {
    reportAutofillError(error);
  } finally {
    setBusy(false);
  }
}

/** The prompt of a preset: the journal, a rule line, then the instruction. */
export const presetPrompt = (journal: string, preset: PromptPreset) =>
  `${journal}\n---\n${preset.template}`;

/** The journal after a preset's answer: replaced, or the answer below a rule. */
export const presetResult = (
  journal: string,
  answer: string,
  preset: PromptPreset,
) =>
  preset.outputMode === "replace" ? answer : `${journal}\n\n---\n\n${answer}`;

/**
 * Runs the preset at `index` on the journal and hands the new text to
 * `setJournal`; edits made while waiting are replaced. Resolves with whether
 * a new text was handed over: not when AI is not ready, no preset stands
 * there, the request failed, or the view that asked is gone (`wanted`).
 */
export async function runPromptPreset({
  ai,
  index,
  journal,
  setJournal,
  setRunning,
  wanted = () => true,
  discarded,
}: {
  ai: AiSettings;
  index: number;
  journal: string;
  setJournal: (text: string, preset: PromptPreset) => void;
  setRunning: (running: boolean) => void;
  /** False once the answer has nowhere to go; it is then dropped. */
  wanted?: () => boolean;
  /** Hears of an answer dropped because it was no longer wanted. */
  discarded?: () => void;
}): Promise<boolean> {
  const preset = ai.prompts[index];
  if (!aiReady(ai, journal) || !preset) return false;
  setRunning(true);
  toast({ title: "Asking AI to work its magic...", description: preset.label });
  try {
    const answer = await ask(ai, presetPrompt(journal, preset));
    if (!wanted()) {
      discarded?.();
      return false;
    }
    setJournal(presetResult(journal, answer, preset), preset);
    toast({
      title: "AI Processing Complete",
      description: `Applied: ${preset.label}`,
    });
    return true;
  } catch (error) {
    toast({
      title: "AI Error",
      description: errorMessage(error, "Failed to process prompt"),
      variant: "destructive",
    });
    return false;
  } finally {
    setRunning(false);
  }
}
