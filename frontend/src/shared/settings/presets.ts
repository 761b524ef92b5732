/** One of the AI instructions the writing views offer on the journal text. */
export interface PromptPreset {
  id: string;
  /** Shown on buttons and in toasts. */
  label: string;
  /** The instruction that goes after the journal text. */
  template: string;
  /** What the answer does to the journal; absent counts as "append". */
  outputMode?: "replace" | "append";
}

export const DEFAULT_PROMPT_PRESETS: PromptPreset[] = [
  {
    id: "improve",
    label: "Improve Language",
    template: "Improve the language while keeping the same meaning and tone.",
    outputMode: "replace",
  },
  {
    id: "summarize",
    label: "Summarize",
    template: "Provide a concise summary of this entry.",
    outputMode: "append",
  },
  {
    id: "highlight",
    label: "Highlight",
    // "::" on both sides is what the markdown view draws as a highlight.
    template:
      'Identify the most important words or short phrases in the text and surround them with "::" on both sides.',
    outputMode: "replace",
  },
];
