import type { JournalEntry } from "@/lib/records";
import { WordCounter } from "./wordCounter";

export const STOP_WORDS: ReadonlySet<string> = new Set(
  (
    "a an and are as at be by for from has he in is it its of on that the to " +
    "was will with i me my myself we our ours ourselves you your yours " +
    "yourself yourselves him his himself she her hers herself itself they " +
    "them their theirs themselves what which who whom this these those am " +
    "were being been have had having do does did doing would should could " +
    "ought can may might must shall today yesterday tomorrow really very " +
    "just so also then than only even much more most some any many few " +
    "little good well better best bad worse worst big small large great"
  ).split(" "),
);

export interface WordFrequency {
  text: string;
  count: number;
  /** 0 for the least frequent shown word, 1 for the most frequent. */
  weight: number;
}

export interface WordFrequencyOptions {
  minWordLength?: number;
  maxWords?: number;
  excludeWords?: ReadonlySet<string>;
}

/**
 * The most frequent words of the entries' texts, in random order, each
 * weighted by where its count lies between the least and most frequent shown
 * word. Only A-Z, digits and "_" make up words; everything else separates.
 */
export function computeWordFrequencies(
  entries: JournalEntry[],
  options: WordFrequencyOptions = {},
): WordFrequency[] {
  const counter = new WordCounter();
  for (const entry of entries) countEntryWords(counter, entry);
  return rankWords(counter, options);
}

/** Counts the words of an entry's journal, memory, gratitudes and accomplishments. */
export function countEntryWords(counter: WordCounter, entry: JournalEntry) {
  if (entry.journal) counter.add(entry.journal);
  if (entry.memory) counter.add(entry.memory);
  entry.gratitudes.forEach((item) => counter.add(item));
  entry.accomplishments.forEach((item) => counter.add(item));
}

/** The frequencies `computeWordFrequencies` gives for the words counted. */
export function rankWords(
  counter: WordCounter,
  {
    minWordLength = 3,
    maxWords = 50,
    excludeWords = STOP_WORDS,
  }: WordFrequencyOptions = {},
): WordFrequency[] {
  // First-seen order breaks ties between equal counts (the sort is stable).
  const counts = counter
    .entries()
    .filter(
      ([word]) => word.length >= minWordLength && !excludeWords.has(word),
    );

  const kept = counts
    .sort((a, b) => b[1] - a[1])
    .slice(0, maxWords)
    .map(([text, count]) => ({ text, count }));
  if (kept.length === 0) return [];

  shuffle(kept);
  const max = Math.max(...kept.map((w) => w.count));
  const min = Math.min(...kept.map((w) => w.count));
  // When every shown word is as frequent as the others, all take the lowest
  // weight rather than dividing by a zero spread.
  const spread = max - min || 1;
  return kept.map((w) => ({ ...w, weight: (w.count - min) / spread }));
}

/** Fisher–Yates: every order equally likely, unlike a random comparator. */
function shuffle<T>(items: T[]): void {
  for (let i = items.length - 1; i > 0; i--) {
    const j = Math.floor(Math.random() * (i + 1));
    [items[i], items[j]] = [items[j], items[i]];
  }
}

export interface WordStyle {
  fontSize: number;
  opacity: number;
  fontWeight: number;
  textShadow: string;
}

export function wordStyle(weight: number): WordStyle {
  return {
    fontSize: Math.min(42, Math.max(14, 14 + 28 * weight)),
    opacity: 0.4 + 0.6 * weight,
    fontWeight:
      weight > 0.8 ? 800 : weight > 0.6 ? 700 : weight > 0.4 ? 600 : 500,
    textShadow: weight > 0.6 ? "0 1px 2px rgba(0,0,0,0.1)" : "none",
  };
}
