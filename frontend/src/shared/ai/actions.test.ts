import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS } from "@/shared/settings/settings";
import {
  autofillPromptCommaList,
  autofillPromptLineList,
  presetPrompt,
  presetResult,
  promptRequest,
  readAutofillAnswer,
} from "./actions";
import type { PromptPreset } from "@/shared/settings/presets";

// Kept whole here, byte for byte: the providers are asked in exactly these words.
const COMMA_LIST_PROMPT = `Analyze the following journal entry and extract relevant content for these fields:

1. Gratitude: A single sentence expressing something the person is grateful for
2. Memory: A single sentence capturing a memorable moment from the day
3. Accomplishments: A comma-separated list of things accomplished (keep each item short)

Return ONLY a JSON object with keys "gratitude", "memory", and "accomplishments". If any field cannot be determined from the journal, use an empty string.

Journal Entry:
 Ran 5k.
Read "Dune".\t

Return format:
{"gratitude": "...", "memory": "...", "accomplishments": "..."}`;

const LINE_LIST_PROMPT = String.raw`Analyze the following journal entry and extract relevant content for these fields:

1. Gratitude: A single sentence expressing something the person is grateful for
2. Memory: A single sentence capturing a memorable moment from the day
3. Accomplishments: A list of things accomplished, one per line. Each line should start with a capital letter and be concise. Separate items with newline characters (\n).

Return ONLY a JSON object with keys "gratitude", "memory", and "accomplishments". If any field cannot be determined from the journal, use an empty string.

Journal Entry:
JOURNAL

Return format:
{"gratitude": "...", "memory": "...", "accomplishments": "Item one\nItem two\nItem three"}`;

describe("autofill prompts", () => {
  it("wrap the journal unchanged, with no line feed after the last line", () => {
    const journal = ' Ran 5k.\nRead "Dune".\t';
    expect(autofillPromptCommaList(journal)).toBe(COMMA_LIST_PROMPT);
    expect(autofillPromptLineList(journal)).toBe(
      LINE_LIST_PROMPT.replace("JOURNAL", journal),
    );
  });
});

describe("preset prompt and result", () => {
  const preset = (outputMode?: "replace" | "append"): PromptPreset => ({
    id: "p",
    label: "P",
    template: "Do it.",
    outputMode,
  });

  it("asks with the journal, a rule line and the template", () => {
    expect(presetPrompt("My day\n", preset("replace"))).toBe(
      "My day\n\n---\nDo it.",
    );
  });

  it.each([
    ["replace", "replace" as const, " A\n"],
    ["append", "append" as const, "T\n\n---\n\n A\n"],
    ["an absent mode", undefined, "T\n\n---\n\n A\n"],
  ])("%s gives the answer untrimmed", (_case, mode, result) => {
    expect(presetResult("T", " A\n", preset(mode))).toBe(result);
  });
});

describe("readAutofillAnswer", () => {
  const FIELDS = { memory: "M" };

  it.each([
    ["bare JSON", '{"memory":"M"}'],
    ["blanks around it", ' \n{"memory":"M"}\n\t'],
    ["a json fence", '```json\n{"memory":"M"}\n```'],
    ["a json fence without line feeds", '```json{"memory":"M"}```'],
    ["a fence trimmed first", '  ```json\n{"memory":"M"}\n```\n'],
    ["only a closing fence", '{"memory":"M"}\n```'],
  ])("reads %s", (_case, answer) => {
    expect(readAutofillAnswer(answer)).toEqual(FIELDS);
  });

  it.each([
    ["a bare fence", '```\n{"memory":"M"}\n```'],
    ["a fence of another word", '```JSON\n{"memory":"M"}\n```'],
    ["prose", "Sure! Here it is."],
    ["an empty answer", "   "],
  ])("fails on %s", (_case, answer) => {
    expect(() => readAutofillAnswer(answer)).toThrow(SyntaxError);
  });

  it.each(["[1, 2]", '"memory"', "null", "3"])(
    "finds no field in JSON %s that is no object",
    (answer) => {
      expect(readAutofillAnswer(answer).memory).toBeUndefined();
    },
  );
});

describe("promptRequest", () => {
  const ai = DEFAULT_SETTINGS.ai;

  it.each([
    ["openai-compatible", "http://127.0.0.1:8/v1", "http://127.0.0.1:8/v1"],
    ["openai-compatible", "", ""],
    ["openai-compatible", undefined, undefined],
    ["gemini", "http://127.0.0.1:8/v1", undefined],
    ["claude", "http://127.0.0.1:8/v1", undefined],
    ["OpenAI-Compatible", "http://127.0.0.1:8/v1", undefined],
  ])(
    "sends a base URL with %s only for the custom endpoint (%j → %j)",
    (provider, baseUrl, sent) => {
      const request = promptRequest(
        { ...ai, provider, model: "m", baseUrl },
        "p",
      );
      expect(request).toEqual({
        prompt: "p",
        provider,
        model: "m",
        ...(sent === undefined ? {} : { baseUrl: sent }),
      });
      expect("baseUrl" in request).toBe(sent !== undefined);
    },
  );
});
