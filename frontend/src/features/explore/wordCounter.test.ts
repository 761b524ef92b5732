import { describe, expect, it } from "vitest";
import { WordCounter } from "./wordCounter";

// The plain way: lower-case each text, take the runs of word characters.
function reference(texts: string[]): Array<[string, number]> {
  const counts = new Map<string, number>();
  for (const text of texts) {
    for (const word of text.toLowerCase().match(/\w+/g) ?? []) {
      counts.set(word, (counts.get(word) ?? 0) + 1);
    }
  }
  return [...counts];
}

function count(texts: string[]): Array<[string, number]> {
  const counter = new WordCounter();
  texts.forEach((text) => counter.add(text));
  return counter.entries();
}

// Characters that matter at the edges: word characters of every kind, the two
// non-ASCII letters that lower-case into ASCII, accents, other scripts,
// surrogate pairs and Unicode spaces.
const ALPHABET = [
  ..."aZz09_ Kk-'.\n\t",
  "\u0130", // dotted capital I: "i" then a combining dot
  "\u212a", // Kelvin sign: "k"
  "é",
  "ß",
  "Σ",
  "日",
  "\u00a0",
  "\u3000",
  "😀",
];

function randomText(seed: number): string {
  let state = seed;
  const next = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state;
  };
  let text = "";
  const length = next() % 40;
  for (let i = 0; i < length; i++) text += ALPHABET[next() % ALPHABET.length];
  return text;
}

describe("WordCounter", () => {
  it.each([
    [
      ["The cat", "the CAT sat"],
      [
        ["the", 2],
        ["cat", 2],
        ["sat", 1],
      ],
    ],
    [
      ["\u0130stanbul x\u0130y"],
      [
        ["i", 1],
        ["stanbul", 1],
        ["xi", 1],
        ["y", 1],
      ],
    ],
    [
      ["\u212aelvin OK\u212a"],
      [
        ["kelvin", 1],
        ["okk", 1],
      ],
    ],
    [
      ["café_au_lait 2024's"],
      [
        ["caf", 1],
        ["_au_lait", 1],
        ["2024", 1],
        ["s", 1],
      ],
    ],
    [["", "  ", "日本語 ΣΑΣ"], []],
  ])("counts %j as %j", (texts, expected) => {
    expect(count(texts)).toEqual(expected);
    expect(count(texts)).toEqual(reference(texts));
  });

  it("agrees with lower-casing and matching word runs on many random texts", () => {
    const texts = Array.from({ length: 2000 }, (_, i) => randomText(i + 1));
    expect(count(texts)).toEqual(reference(texts));
  });

  it("agrees with lower-casing and matching word runs for every character", () => {
    const texts = Array.from({ length: 0x10000 }, (_, code) => {
      const c = String.fromCharCode(code);
      return `a${c}b ${c}${c} Z${c}`;
    });
    expect(count(texts)).toEqual(reference(texts));
  });

  it("grows past its first size", () => {
    const words = Array.from({ length: 3000 }, (_, i) => `w${i.toString(36)}x`);
    const counter = new WordCounter();
    counter.add(words.join(" "));
    counter.add(words.slice(0, 10).join(" "));
    const entries = counter.entries();
    expect(entries).toHaveLength(3000);
    expect(entries[0]).toEqual(["w0x", 2]);
    expect(entries[2999]).toEqual([words[2999], 1]);
  });
});
