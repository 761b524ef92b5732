import { describe, expect, it } from "vitest";
import type { JournalEntry } from "@/lib/records";
import {
  type MonthEntries,
  type SearchEntry,
  buildSearchFields,
  findMatches,
  matchedTextOf,
  parseListText,
  splitHighlight,
  toMonthEntries,
} from "./searchLogic";

function day(entry: Partial<SearchEntry> & { id: string; date: string }) {
  return {
    entry: {
      memory: null,
      journal: null,
      gratitudes: null,
      accomplishments: null,
      ...entry,
    },
    progress: [],
  };
}

const search = (data: MonthEntries, query: string) =>
  findMatches(buildSearchFields(data), query).map((f) => f.id);

describe("parseListText", () => {
  it.each([
    [null, []],
    ["", []],
    ['["a","b"]', ["a", "b"]],
    ["[]", []],
    ['{"a":1}', []],
    ["42", []],
    ["plain words", ["plain words"]],
    ["[broken", ["[broken"]],
  ])("reads %j as %j", (text, list) => {
    expect(parseListText(text)).toEqual(list);
  });
});

describe("matching", () => {
  const data: MonthEntries = {
    "2025-03-01": day({
      id: "a",
      date: "2025-03-01",
      gratitudes: '["Coffee with Ana","the Sun"]',
      memory: "Café by the river",
      accomplishments: '["Fixed the BIKE"]',
      journal: "Rode the bike. It rained!",
    }),
  };

  it.each([
    ["bi", ["a-accomplishment-0", "a-journal"]],
    ["BI", ["a-accomplishment-0", "a-journal"]],
    ["sun", ["a-gratitude-1"]],
    // Untrimmed: the trailing space must be in the text.
    ["the ", ["a-gratitude-1", "a-memory", "a-accomplishment-0", "a-journal"]],
    ["bike ", []],
    // No accent folding either way.
    ["cafe", []],
    ["café", ["a-memory"]],
    ["   ", []],
    ["", []],
    ["(", []],
  ])("query %j finds %j", (query, ids) => {
    expect(search(data, query)).toEqual(ids);
  });

  it("finds list texts that are not JSON as one item and skips days without an entry", () => {
    const odd: MonthEntries = {
      "2025-01-02": { entry: null, progress: [] },
      "2025-01-01": day({
        id: "b",
        date: "2025-01-01",
        gratitudes: "just a sentence",
        accomplishments: '{"not":"a list"}',
      }),
    };
    expect(search(odd, "sent")).toEqual(["b-gratitude-0"]);
    expect(search(odd, "list")).toEqual([]);
  });

  it("puts whole-text matches first, then later days, keeping a day's order", () => {
    const ordered: MonthEntries = {
      "2024-05-01": day({
        id: "old",
        date: "2024-05-01",
        gratitudes: '["Tea","more tea"]',
      }),
      "2025-06-01": day({
        id: "new",
        date: "2025-06-01",
        memory: "tea in the garden",
        journal: "Tea again",
      }),
      "2024-12-01": day({
        id: "mid",
        date: "2024-12-01",
        accomplishments: '["TEA","brewed tea"]',
      }),
    };
    expect(search(ordered, "tEA")).toEqual([
      "mid-accomplishment-0",
      "old-gratitude-0",
      "new-memory",
      "new-journal",
      "mid-accomplishment-1",
      "old-gratitude-1",
    ]);
    expect(search(ordered, "tea ")).toEqual(["new-memory", "new-journal"]);
  });
});

describe("matchedTextOf", () => {
  const [journal] = buildSearchFields({
    d: day({
      id: "j",
      date: "2025-01-01",
      journal: "Woke late...  Walked to the SEA! Swam?? No.",
    }),
  });

  it.each([
    ["sea", "Walked to the SEA."],
    ["swam", "Swam."],
    ["late. walked", `${journal.content.slice(0, 100)}...`],
  ])("for %j is %j", (query, text) => {
    expect(matchedTextOf(journal, query)).toBe(text);
  });

  it("is the item itself for list items", () => {
    const [item] = buildSearchFields({
      d: day({ id: "g", date: "2025-01-01", gratitudes: '["Sea. Sun."]' }),
    });
    expect(matchedTextOf(item, "sun")).toBe("Sea. Sun.");
  });
});

describe("splitHighlight", () => {
  const marked = (text: string, query: string) =>
    splitHighlight(text, query)
      .map((p) => (p.match ? `[${p.text}]` : p.text))
      .join("");

  it.each([
    ["The cat sat", "AT", "The c[at] s[at]"],
    ["f(x) = (a+b)*c", "(", "f[(]x) = [(]a+b)*c"],
    ["f(x) = (a+b)*c", "(a+b)*", "f(x) = [(a+b)*]c"],
    ["a.b.c", ".", "a[.]b[.]c"],
    ["cost $5 or ^5", "$5", "cost [$5] or ^5"],
    ["x|y [z] {w} a\\b ?", "\\", "x|y [z] {w} a[\\]b ?"],
    ["x|y [z] {w}", "[z]", "x|y [[z]] {w}"],
    ["one  two", " t", "one [ t]wo"],
    ["unchanged", "   ", "unchanged"],
    ["unchanged", "", "unchanged"],
    ["aaa", "a", "[a][a][a]"],
  ])("marks %j for %j as %j", (text, query, expected) => {
    expect(marked(text, query)).toBe(expected);
  });
});

describe("toMonthEntries", () => {
  it("writes lists back as JSON text, empty lists as null, and drops days without an entry", () => {
    expect(
      toMonthEntries({
        "2025-01-01": {
          entry: {
            id: "e",
            date: "2025-01-01",
            gratitudes: ["a", 'b "q"'],
            memory: "",
            accomplishments: [],
            journal: null,
          },
          progress: [],
          todos: [],
        },
        "2025-01-02": { entry: null, progress: [], todos: [] },
      }),
    ).toEqual({
      "2025-01-01": {
        entry: {
          id: "e",
          date: "2025-01-01",
          gratitudes: '["a","b \\"q\\""]',
          memory: "",
          accomplishments: null,
          journal: null,
        },
        progress: [],
      },
    });
  });

  const read = (
    changes: Partial<JournalEntry> = {},
    progress: unknown[] = [],
  ) => ({
    entry: {
      id: "e",
      date: "2025-01-01",
      gratitudes: ["a"],
      memory: "m",
      accomplishments: [],
      journal: "j",
      ...changes,
    },
    progress,
    todos: [],
  });

  it("keeps a day's object from the previous read while the day reads the same", () => {
    const previous = toMonthEntries({ "2025-01-01": read() });
    const again = toMonthEntries({ "2025-01-01": read() }, previous);
    expect(again).not.toBe(previous);
    expect(again["2025-01-01"]).toBe(previous["2025-01-01"]);
  });

  it.each([
    ["its journal", read({ journal: "j2" })],
    ["its memory", read({ memory: null })],
    ["its gratitudes", read({ gratitudes: ["a", "b"] })],
    ["its accomplishments", read({ accomplishments: ["x"] })],
    ["its id", read({ id: "f" })],
    ["its progress", read({}, [{ goal: 1 }])],
  ])("takes the new read of a day whose %s changed", (_, changed) => {
    const previous = toMonthEntries({ "2025-01-01": read() });
    const again = toMonthEntries({ "2025-01-01": changed }, previous);
    expect(again["2025-01-01"]).not.toBe(previous["2025-01-01"]);
    expect(again).toEqual(toMonthEntries({ "2025-01-01": changed }));
  });
});
