// The providers the AI settings offer, in the order shown, and the models of
// each; a provider's first model is the one it starts with.

/** One choice of a drop-down: the stored value and its label. */
export interface Choice {
  value: string;
  label: string;
}

export const AI_PROVIDERS: Choice[] = [
  { value: "openai", label: "OpenAI" },
  { value: "claude", label: "Anthropic Claude" },
  { value: "gemini", label: "Google Gemini" },
  { value: "grok", label: "xAI Grok" },
  { value: "mistral", label: "Mistral AI" },
  { value: "openai-compatible", label: "OpenAI-Compatible API" },
];

export const AI_MODELS: Record<string, Choice[]> = {
  openai: [
    { value: "gpt-4o", label: "GPT-4o (Recommended)" },
    { value: "gpt-4o-mini", label: "GPT-4o Mini (Fast & Affordable)" },
    { value: "o1", label: "o1 (Advanced Reasoning)" },
    { value: "o1-mini", label: "o1 Mini (Reasoning)" },
    { value: "gpt-4-turbo", label: "GPT-4 Turbo" },
  ],
  claude: [
    {
      value: "claude-sonnet-4-5-20250929",
      label: "Claude 4.5 Sonnet (Recommended)",
    },
    { value: "claude-opus-4-20250514", label: "Claude 4 Opus (Most Capable)" },
    { value: "claude-3-5-sonnet-20241022", label: "Claude 3.5 Sonnet" },
    { value: "claude-3-5-haiku-20241022", label: "Claude 3.5 Haiku (Fast)" },
  ],
  gemini: [
    { value: "gemini-2.5-flash", label: "Gemini 2.5 Flash (Recommended)" },
    { value: "gemini-2.5-pro", label: "Gemini 2.5 Pro (Most Capable)" },
    { value: "gemini-2.5-flash-lite", label: "Gemini 2.5 Flash-Lite (Fast)" },
    { value: "gemini-2.0-flash", label: "Gemini 2.0 Flash" },
    { value: "gemini-2.0-flash-lite", label: "Gemini 2.0 Flash-Lite (Budget)" },
  ],
  grok: [
    {
      value: "grok-4-fast-reasoning",
      label: "Grok 4 Fast Reasoning (Recommended)",
    },
    { value: "grok-3-mini", label: "Grok 3 Mini" },
  ],
  mistral: [
    { value: "mistral-large-latest", label: "Mistral Large (Recommended)" },
    { value: "mistral-small-latest", label: "Mistral Small (Fast)" },
    { value: "pixtral-large-latest", label: "Pixtral Large (Vision)" },
    { value: "codestral-latest", label: "Codestral (Code)" },
  ],
  "openai-compatible": [{ value: "custom-model", label: "Custom Model" }],
};

/** The one provider whose prompts go to an address the user typed. */
export const CUSTOM_ENDPOINT_PROVIDER = "openai-compatible";

/** The models offered for `provider`; an unknown one gets OpenAI's. */
export function modelsOf(provider: string): Choice[] {
  return Object.hasOwn(AI_MODELS, provider)
    ? AI_MODELS[provider]
    : AI_MODELS.openai;
}

/** The model a provider starts with when it is chosen. */
export function defaultModelOf(provider: string): string {
  const models = Object.hasOwn(AI_MODELS, provider) ? AI_MODELS[provider] : [];
  return models[0]?.value ?? "gpt-4o-mini";
}

/** The provider's name as offered; an unknown one reads as OpenAI. */
export function providerLabel(provider: string): string {
  return AI_PROVIDERS.find((p) => p.value === provider)?.label ?? "OpenAI";
}
