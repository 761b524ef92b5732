import type { DayData } from "@/lib/records";

// Matching, ordering and highlighting for the search modal, kept free of React
// so that they can be checked on their own.

export type SearchResultType =
  "gratitude" | "memory" | "accomplishment" | "journal";

/** One day's entry as the search modal receives it: lists still as JSON text. */
export interface SearchEntry {
  id: string;
  date: string;
  memory: string | null;
  journal: string | null;
  gratitudes: string | null;
  accomplishments: string | null;
}

export interface SearchDay {
  entry?: SearchEntry | null;
  progress: unknown[];
}

/** The search data, keyed by day key. */
export type MonthEntries = Record<string, SearchDay>;

/** One searchable text of the journal, with its lower-case form kept. */
export interface SearchField {
  id: string;
  type: SearchResultType;
  date: string;
  content: string;
  lower: string;
}

const sameDay = (a: SearchDay, b: SearchDay): boolean =>
  !!a.entry &&
  !!b.entry &&
  a.entry.id === b.entry.id &&
  a.entry.date === b.entry.date &&
  a.entry.memory === b.entry.memory &&
  a.entry.journal === b.entry.journal &&
  a.entry.gratitudes === b.entry.gratitudes &&
  a.entry.accomplishments === b.entry.accomplishments &&
  JSON.stringify(a.progress) === JSON.stringify(b.progress);

/**
 * Builds the search data the modal takes from the host's map of days. A day
 * that reads as it did in `previous` keeps its object from there: the journal
 * is read anew at each opening, and the copy the page keeps then stays where
 * it was, instead of a fresh one landing among the garbage of each read, where
 * the web process cannot hand the memory back once the garbage has gone.
 */
export function toMonthEntries(
  days: Record<string, DayData>,
  previous: MonthEntries = {},
): MonthEntries {
  const listText = (list: string[]) =>
    list.length > 0 ? JSON.stringify(list) : null;
  const result: MonthEntries = {};
  for (const [key, day] of Object.entries(days)) {
    if (!day.entry) continue;
    const { id, date, memory, journal, gratitudes, accomplishments } =
      day.entry;
    const made: SearchDay = {
      entry: {
        id,
        date,
        memory,
        journal,
        gratitudes: listText(gratitudes),
        accomplishments: listText(accomplishments),
      },
      progress: day.progress,
    };
    const kept = previous[key];
    result[key] = kept && sameDay(kept, made) ? kept : made;
  }
  return result;
}

/**
 * A list field's text as a list: nothing for null or empty, the list for a
 * JSON list, nothing for other JSON, and the text itself when it is not JSON.
 */
export function parseListText(text: string | null | undefined): string[] {
  if (!text) return [];
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return [text];
  }
  return Array.isArray(value) ? value.map(String) : [];
}

/**
 * Every searchable text of the search data in collection order: per day its
 * gratitudes, memory, accomplishments and journal. Lower-casing once here
 * keeps each keystroke's search to plain substring tests.
 */
export function buildSearchFields(monthEntries: MonthEntries): SearchField[] {
  const fields: SearchField[] = [];
  const add = (
    id: string,
    type: SearchResultType,
    date: string,
    content: string,
  ) => fields.push({ id, type, date, content, lower: content.toLowerCase() });

  for (const day of Object.values(monthEntries)) {
    const entry = day.entry;
    if (!entry) continue;
    parseListText(entry.gratitudes).forEach((item, i) =>
      add(`${entry.id}-gratitude-${i}`, "gratitude", entry.date, item),
    );
    if (entry.memory !== null && entry.memory !== undefined) {
      add(`${entry.id}-memory`, "memory", entry.date, entry.memory);
    }
    parseListText(entry.accomplishments).forEach((item, i) =>
      add(
        `${entry.id}-accomplishment-${i}`,
        "accomplishment",
        entry.date,
        item,
      ),
    );
    if (entry.journal !== null && entry.journal !== undefined) {
      add(`${entry.id}-journal`, "journal", entry.date, entry.journal);
    }
  }
  return fields;
}

/**
 * The fields containing `query` (case-insensitive, untrimmed, no accent
 * folding): exact matches of the whole text first, then later days first,
 * collection order within a day. A blank query finds nothing.
 */
export function findMatches(
  fields: SearchField[],
  query: string,
): SearchField[] {
  if (query.trim() === "") return [];
  const q = query.toLowerCase();
  const hits = fields.filter((field) => field.lower.includes(q));
  // Day keys are ISO dates, so text order is date order. Array sort is stable.
  return hits.sort((a, b) => {
    const exact = Number(b.lower === q) - Number(a.lower === q);
    if (exact !== 0) return exact;
    return a.date < b.date ? 1 : a.date > b.date ? -1 : 0;
  });
}

/**
 * The short text a hit stands for: the item itself, or for the journal the
 * first sentence holding the query, else the journal's opening.
 */
export function matchedTextOf(field: SearchField, query: string): string {
  if (field.type !== "journal") return field.content;
  const q = query.toLowerCase();
  const sentence = field.content
    .split(/[.!?]+/)
    .find((s) => s.toLowerCase().includes(q));
  return sentence !== undefined
    ? `${sentence.trim()}.`
    : `${field.content.slice(0, 100)}...`;
}

const REGEXP_SPECIALS = /[.*+?^${}()|[\]\\]/g;

export interface HighlightPiece {
  text: string;
  match: boolean;
}

/** `text` cut into pieces, the ones equal to the query (taken literally, any case) marked. */
export function splitHighlight(text: string, query: string): HighlightPiece[] {
  if (query.trim() === "") return [{ text, match: false }];
  const pattern = new RegExp(
    `(${query.replace(REGEXP_SPECIALS, "\\$&")})`,
    "gi",
  );
  // With one capturing group, split puts every match at an odd index.
  return text
    .split(pattern)
    .map((piece, i) => ({ text: piece, match: i % 2 === 1 }))
    .filter((piece) => piece.text !== "");
}
