import { formatShortDay, fromDateKey } from "@/lib/dates";
import type { JournalEntry } from "@/lib/records";

// Statistics, filters, sorting, age labels and the copy text of the explore
// view. Every "day" here is the local midnight of the entry's day key.

export type PeriodId =
  "all-time" | "last-week" | "last-month" | "last-3-months" | "this-year";

export const PERIODS: Array<{
  id: PeriodId;
  button: string;
  badge: string | null;
}> = [
  { id: "all-time", button: "All Time", badge: null },
  { id: "last-week", button: "Week", badge: "Last Week" },
  { id: "last-month", button: "Month", badge: "Last Month" },
  { id: "last-3-months", button: "3 Months", badge: "Last 3 Months" },
  { id: "this-year", button: "Year", badge: "This Year" },
];

export type ContentFilterId =
  "all" | "journal" | "gratitude" | "memory" | "accomplishments";

export const CONTENT_FILTERS: Array<{
  id: ContentFilterId;
  emoji: string | null;
  label: string;
}> = [
  { id: "all", emoji: null, label: "All" },
  { id: "journal", emoji: "📔", label: "Journal" },
  { id: "gratitude", emoji: "🙏", label: "Gratitude" },
  { id: "memory", emoji: "💫", label: "Memory" },
  { id: "accomplishments", emoji: "🏆", label: "Achievements" },
];

export type SortId = "date-desc" | "date-asc" | "content-length";

export const SORTS: Array<{ id: SortId; label: string }> = [
  { id: "date-desc", label: "📅 Newest" },
  { id: "date-asc", label: "🔄 Oldest" },
  { id: "content-length", label: "📊 Content" },
];

export function nextSort(sort: SortId): SortId {
  const i = SORTS.findIndex((s) => s.id === sort);
  return SORTS[(i + 1) % SORTS.length].id;
}

const nonEmpty = (text: string | null): text is string =>
  text !== null && text !== "";
const nonBlank = (text: string | null): text is string =>
  text !== null && text.trim() !== "";

/** Whether a UTF-16 code unit is white space as /\s/ has it. */
export function isWhiteSpace(code: number): boolean {
  if (code <= 32) return code === 32 || (code >= 9 && code <= 13);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

// 1 for each UTF-16 code unit that is white space, 0 for the rest: in the
// page a look-up counted a ten-year journal's pieces five times faster than
// comparisons.
const WHITE_SPACE = new Uint8Array(0x10000);
for (let code = 0; code < WHITE_SPACE.length; code++) {
  if (isWhiteSpace(code)) WHITE_SPACE[code] = 1;
}

/**
 * How many pieces splitting `text` at every run of white space gives, empty
 * ones at the ends included, counted without making the pieces.
 */
export function countPieces(text: string): number {
  // Adding rather than branching where a space run starts: prose changes
  // between word and space every few characters, which a branch mispredicts.
  let pieces = 1;
  let inSpace = 0;
  const length = text.length;
  for (let i = 0; i < length; i++) {
    const space = WHITE_SPACE[text.charCodeAt(i)];
    pieces += space & ~inSpace;
    inSpace = space;
  }
  return pieces;
}

export interface JournalStats {
  totalEntries: number;
  totalGratitudes: number;
  totalAccomplishments: number;
  memoriesCount: number;
  journalEntriesCount: number;
  avgWordsPerJournal: number;
}

export function computeStats(entries: JournalEntry[]): JournalStats {
  let totalGratitudes = 0;
  let totalAccomplishments = 0;
  let memoriesCount = 0;
  let journalEntriesCount = 0;
  let words = 0;
  for (const entry of entries) {
    totalGratitudes += entry.gratitudes.length;
    totalAccomplishments += entry.accomplishments.length;
    if (nonEmpty(entry.memory)) memoriesCount++;
    if (nonEmpty(entry.journal)) {
      journalEntriesCount++;
      // Leading or trailing white space gives an empty piece, which counts.
      words += countPieces(entry.journal);
    }
  }
  return {
    totalEntries: entries.length,
    totalGratitudes,
    totalAccomplishments,
    memoriesCount,
    journalEntriesCount,
    avgWordsPerJournal:
      journalEntriesCount === 0 ? 0 : Math.round(words / journalEntriesCount),
  };
}

/** The first moment of a period, or null for all time. */
function periodStart(period: PeriodId, now: Date): Date | null {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  // Date carries an impossible day into the next month (31 March less one
  // month is 3 March), which is the intended reading of "a month back".
  switch (period) {
    case "all-time":
      return null;
    case "last-week":
      return new Date(y, m, d - 7);
    case "last-month":
      return new Date(y, m - 1, d);
    case "last-3-months":
      return new Date(y, m - 3, d);
    case "this-year":
      return new Date(y, 0, 1);
  }
}

function contentLength(entry: JournalEntry): number {
  return (
    (entry.journal ?? "").length +
    (entry.memory ?? "").length +
    entry.gratitudes.join("").length +
    entry.accomplishments.join("").length
  );
}

function passesContent(entry: JournalEntry, filter: ContentFilterId): boolean {
  switch (filter) {
    case "all":
      return true;
    case "journal":
      return nonEmpty(entry.journal);
    case "gratitude":
      return entry.gratitudes.length > 0;
    case "memory":
      return nonEmpty(entry.memory);
    case "accomplishments":
      return entry.accomplishments.length > 0;
  }
}

// Each entry's texts in lower case, made at its first search: every later
// keystroke then only looks through them.
const lowerTexts = new WeakMap<JournalEntry, string[]>();

function containsText(entry: JournalEntry, lowerText: string): boolean {
  let texts = lowerTexts.get(entry);
  if (!texts) {
    texts = [
      entry.journal,
      entry.memory,
      ...entry.gratitudes,
      ...entry.accomplishments,
    ].flatMap((text) => (text === null ? [] : [text.toLowerCase()]));
    lowerTexts.set(entry, texts);
  }
  return texts.some((text) => text.includes(lowerText));
}

export interface ExploreFilters {
  searchText: string;
  content: ContentFilterId;
  sort: SortId;
  period: PeriodId;
}

/**
 * The entries to show, in the order to show them. `entries` come latest day
 * first and the sort is stable, so ties keep that order.
 */
export function filterEntries(
  entries: JournalEntry[],
  { searchText, content, sort, period }: ExploreFilters,
  now: Date,
): JournalEntry[] {
  const start = periodStart(period, now);
  const lowerText = searchText.toLowerCase();
  const passing = entries.filter((entry) => {
    if (start) {
      const day = fromDateKey(entry.date);
      if (day < start || day > now) return false;
    }
    if (searchText !== "" && !containsText(entry, lowerText)) return false;
    return passesContent(entry, content);
  });
  // Day keys are ISO dates: comparing them as text compares the days.
  const byDay = (a: JournalEntry, b: JournalEntry) =>
    a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
  switch (sort) {
    case "date-desc":
      return passing.sort((a, b) => byDay(b, a));
    case "date-asc":
      return passing.sort(byDay);
    case "content-length": {
      const lengths = new Map(passing.map((e) => [e, contentLength(e)]));
      return passing.sort((a, b) => lengths.get(b)! - lengths.get(a)!);
    }
  }
}

const DAY_MS = 86_400_000;

/** "Today", "Yesterday", "3 days ago", "1 weeks ago", ... (always plural). */
export function ageLabel(dateKey: string, now: Date): string {
  const d = Math.floor(
    (now.getTime() - fromDateKey(dateKey).getTime()) / DAY_MS,
  );
  if (d === 0) return "Today";
  if (d === 1) return "Yesterday";
  if (d < 7) return `${d} days ago`;
  if (d < 30) return `${Math.floor(d / 7)} weeks ago`;
  if (d < 365) return `${Math.floor(d / 30)} months ago`;
  return `${Math.floor(d / 365)} years ago`;
}

/**
 * The journal texts and accomplishments of `entries` as plain text, one block
 * per entry that has either, and the number of blocks.
 */
export function buildCopyText(entries: JournalEntry[]): {
  text: string;
  blocks: number;
} {
  const blocks: string[] = [];
  for (const entry of entries) {
    const hasJournal = nonBlank(entry.journal);
    const hasAccomplishments = entry.accomplishments.length > 0;
    if (!hasJournal && !hasAccomplishments) continue;
    const lines = [`=== ${formatShortDay(entry.date)} ===`];
    if (hasJournal) lines.push("", "Journal:", entry.journal!.trim());
    if (hasAccomplishments) {
      lines.push(
        "",
        "Accomplishments:",
        ...entry.accomplishments.map((item) => `• ${item}`),
      );
    }
    blocks.push(lines.join("\n"));
  }
  return { text: blocks.join("\n\n---\n\n"), blocks: blocks.length };
}
