import { describe, expect, it, vi } from "vitest";
import type { JournalEntry } from "@/lib/records";
import {
  type ExploreFilters,
  buildCopyText,
  computeStats,
  countPieces,
  filterEntries,
  isWhiteSpace,
  nextSort,
} from "./exploreLogic";
import { STOP_WORDS, computeWordFrequencies, wordStyle } from "./wordCloud";

const entry = (
  date: string,
  fields: Partial<JournalEntry> = {},
): JournalEntry => ({
  id: date,
  date,
  gratitudes: [],
  memory: null,
  accomplishments: [],
  journal: null,
  ...fields,
});

// Latest day first, as the journal is read.
const FIXTURE: JournalEntry[] = [
  entry("2025-03-04", {
    journal: "  Long run by the river  ",
    gratitudes: ["Tea", "Sun"],
    accomplishments: ["Ran 10k"],
  }),
  entry("2025-03-03", { journal: "Short day.", memory: "" }),
  entry("2025-03-02", { gratitudes: ["Family"], memory: "Snow at night" }),
  entry("2025-03-01", {
    journal: "one two\nthree",
    accomplishments: ["Fixed bike", "Read"],
  }),
];

const ALL: ExploreFilters = {
  searchText: "",
  content: "all",
  sort: "date-desc",
  period: "all-time",
};
const NOW = new Date(2025, 2, 5, 12);
const dates = (filters: Partial<ExploreFilters>) =>
  filterEntries(FIXTURE, { ...ALL, ...filters }, NOW).map((e) => e.date);

describe("computeStats", () => {
  it("counts entries, list items, memories and average journal words", () => {
    expect(computeStats(FIXTURE)).toEqual({
      totalEntries: 4,
      totalGratitudes: 3,
      totalAccomplishments: 3,
      // An empty memory text is no memory.
      memoriesCount: 1,
      journalEntriesCount: 3,
      // 7 pieces (two of them the empty ends of the padded text) + 2 + 3,
      // over 3 journals: 4 exactly.
      avgWordsPerJournal: 4,
    });
  });

  it.each([
    [[], 0],
    [[entry("2025-01-01", { journal: "" })], 0],
    [[entry("a", { journal: "a b" }), entry("b", { journal: "c" })], 2],
    [[entry("a", { journal: "a b c" }), entry("b", { journal: "d b" })], 3],
  ])("averages %j to %i words", (entries, average) => {
    expect(computeStats(entries).avgWordsPerJournal).toBe(average);
  });
});

describe("countPieces", () => {
  it("knows white space exactly as regular expressions do", () => {
    for (let code = 0; code <= 0xffff; code++) {
      const expected = /\s/.test(String.fromCharCode(code));
      if (isWhiteSpace(code) !== expected) {
        throw new Error(`U+${code.toString(16)}: expected ${expected}`);
      }
    }
  });

  it.each([
    "",
    "one",
    "one two",
    "  padded  ",
    "a\n\n\tb\u00a0c\u3000d",
    "\u2028",
  ])("counts the pieces of %j as split does", (text) => {
    expect(countPieces(text)).toBe(text.split(/\s+/).length);
  });

  it("counts as split does with every character beside words and spaces", () => {
    for (let code = 0; code <= 0xffff; code += 64) {
      const chars = Array.from({ length: 64 }, (_, i) =>
        String.fromCharCode(code + i),
      );
      // Each character alone, doubled, and between words and spaces.
      const text = chars
        .map((c) => `${c} a${c}${c}b \t${c}\u00a0${c}`)
        .join("");
      expect(countPieces(text)).toBe(text.split(/\s+/).length);
      expect(countPieces(` ${text} `)).toBe(` ${text} `.split(/\s+/).length);
    }
  });
});

describe("filterEntries", () => {
  it.each([
    [{}, ["2025-03-04", "2025-03-03", "2025-03-02", "2025-03-01"]],
    [
      { sort: "date-asc" },
      ["2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04"],
    ],
    // 20 + 7 + 6 = 33; 15 + 6 + 10 = 31; 13 + 6 = 19; 10.
    [
      { sort: "content-length" },
      ["2025-03-04", "2025-03-01", "2025-03-02", "2025-03-03"],
    ],
    [{ content: "journal" }, ["2025-03-04", "2025-03-03", "2025-03-01"]],
    [{ content: "gratitude" }, ["2025-03-04", "2025-03-02"]],
    [{ content: "memory" }, ["2025-03-02"]],
    [{ content: "accomplishments" }, ["2025-03-04", "2025-03-01"]],
    [{ searchText: "SNOW" }, ["2025-03-02"]],
    [{ searchText: "10k" }, ["2025-03-04"]],
    [{ searchText: "fam" }, ["2025-03-02"]],
    // Neither trimmed nor ignored: one space matches any text with a space.
    [
      { searchText: " " },
      ["2025-03-04", "2025-03-03", "2025-03-02", "2025-03-01"],
    ],
    [{ searchText: "run ", content: "gratitude" }, ["2025-03-04"]],
    [{ searchText: "zebra" }, []],
  ] as Array<[Partial<ExploreFilters>, string[]]>)(
    "with %j shows %j",
    (filters, expected) => {
      expect(dates(filters)).toEqual(expected);
    },
  );

  it("keeps the received order for equal lengths", () => {
    const same = [entry("b", { journal: "xx" }), entry("a", { memory: "yy" })];
    expect(
      filterEntries(same, { ...ALL, sort: "content-length" }, NOW).map(
        (e) => e.id,
      ),
    ).toEqual(["b", "a"]);
  });

  it("cycles the sort Newest, Oldest, Content and back", () => {
    expect(nextSort("date-desc")).toBe("date-asc");
    expect(nextSort("date-asc")).toBe("content-length");
    expect(nextSort("content-length")).toBe("date-desc");
  });
});

describe("buildCopyText", () => {
  it("copies journals and accomplishments only, one block per day that has them", () => {
    expect(buildCopyText(FIXTURE)).toEqual({
      blocks: 3,
      text: [
        "=== Tue, Mar 4, 2025 ===",
        "",
        "Journal:",
        "Long run by the river",
        "",
        "Accomplishments:",
        "• Ran 10k",
        "",
        "---",
        "",
        "=== Mon, Mar 3, 2025 ===",
        "",
        "Journal:",
        "Short day.",
        "",
        "---",
        "",
        "=== Sat, Mar 1, 2025 ===",
        "",
        "Journal:",
        "one two\nthree",
        "",
        "Accomplishments:",
        "• Fixed bike",
        "• Read",
      ].join("\n"),
    });
  });

  it("gives nothing for days with only gratitudes, memories or blank journals", () => {
    expect(
      buildCopyText([
        entry("2025-03-02", { gratitudes: ["a"], memory: "b" }),
        entry("2025-03-01", { journal: "  \n " }),
      ]),
    ).toEqual({ text: "", blocks: 0 });
  });
});

describe("computeWordFrequencies", () => {
  it("holds the 108 stop words", () => {
    expect(STOP_WORDS.size).toBe(108);
    expect(STOP_WORDS.has("great")).toBe(true);
  });

  it("counts the cat on the mat", () => {
    const words = computeWordFrequencies([
      entry("d", { journal: "the cat sat on the mat with the cat" }),
    ]);
    const byText = Object.fromEntries(
      words.map((w) => [w.text, [w.count, w.weight]]),
    );
    expect(byText).toEqual({ cat: [2, 1], sat: [1, 0], mat: [1, 0] });
  });

  it("splits at every character outside A-Z, digits and underscore", () => {
    const words = computeWordFrequencies([
      entry("d", {
        journal: "Cat's café 2024 naïve snake_case ΑΒΓΔ",
        memory: "CAT",
        gratitudes: ["cat-nap"],
        accomplishments: ["", "nap"],
      }),
    ]);
    expect(Object.fromEntries(words.map((w) => [w.text, w.count]))).toEqual({
      cat: 3,
      caf: 1,
      "2024": 1,
      snake_case: 1,
      nap: 2,
    });
  });

  it("keeps the most frequent words, ties in first-seen order, in random order", () => {
    // w00 occurs 40 times, w01 39 times, ... and the tail words once each.
    const text = Array.from({ length: 40 }, (_, i) =>
      Array.from(
        { length: 40 - i },
        () => `w${String(i).padStart(2, "0")}`,
      ).join(" "),
    ).join(" ");
    const entries = [entry("d", { journal: text })];
    const words = computeWordFrequencies(entries, { maxWords: 30 });
    expect(words.map((w) => w.text).sort()).toEqual(
      Array.from({ length: 30 }, (_, i) => `w${String(i).padStart(2, "0")}`),
    );
    const w00 = words.find((w) => w.text === "w00")!;
    const w29 = words.find((w) => w.text === "w29")!;
    expect([w00.count, w00.weight]).toEqual([40, 1]);
    expect([w29.count, w29.weight]).toEqual([11, 0]);

    const random = vi.spyOn(Math, "random");
    random.mockReturnValue(0);
    const first = computeWordFrequencies(entries, { maxWords: 30 });
    random.mockReturnValue(0.999);
    const second = computeWordFrequencies(entries, { maxWords: 30 });
    random.mockRestore();
    expect(first.map((w) => w.text)).not.toEqual(second.map((w) => w.text));

    const ties = computeWordFrequencies(
      [entry("d", { journal: "zeta alpha mid" })],
      { maxWords: 2 },
    );
    expect(ties.map((w) => w.text).sort()).toEqual(["alpha", "zeta"]);
  });

  it("gives every word the lowest weight when all counts are equal", () => {
    const words = computeWordFrequencies([
      entry("d", { journal: "apple banana cherry" }),
    ]);
    expect(words.map((w) => w.weight)).toEqual([0, 0, 0]);
  });

  it("finds no words in stop words, short words or other scripts", () => {
    expect(
      computeWordFrequencies([
        entry("d", { journal: "I am at it, the ΑΒΓΔ 日本語 ok" }),
      ]),
    ).toEqual([]);
    expect(computeWordFrequencies([])).toEqual([]);
  });

  it("honours its options", () => {
    const words = computeWordFrequencies(
      [entry("d", { journal: "ab abc the" })],
      { minWordLength: 2, excludeWords: new Set(["abc"]) },
    );
    expect(words.map((w) => w.text).sort()).toEqual(["ab", "the"]);
  });
});

describe("wordStyle", () => {
  it.each([
    [1, { fontSize: 42, opacity: 1, fontWeight: 800, shadow: true }],
    [
      0.81,
      {
        fontSize: 14 + 28 * 0.81,
        opacity: 0.4 + 0.6 * 0.81,
        fontWeight: 800,
        shadow: true,
      },
    ],
    [0.8, { fontSize: 36.4, opacity: 0.88, fontWeight: 700, shadow: true }],
    [0.6, { fontSize: 30.8, opacity: 0.76, fontWeight: 600, shadow: false }],
    [0.4, { fontSize: 25.2, opacity: 0.64, fontWeight: 500, shadow: false }],
    [0, { fontSize: 14, opacity: 0.4, fontWeight: 500, shadow: false }],
  ])("draws weight %d as %j", (weight, expected) => {
    const style = wordStyle(weight);
    expect(style.fontSize).toBeCloseTo(expected.fontSize);
    expect(style.opacity).toBeCloseTo(expected.opacity);
    expect(style.fontWeight).toBe(expected.fontWeight);
    expect(style.textShadow).toBe(
      expected.shadow ? "0 1px 2px rgba(0,0,0,0.1)" : "none",
    );
  });
});
