import { describe, expect, it } from "vitest";
import { toDateKey } from "@/lib/dates";
import type { JournalEntry } from "@/lib/records";
import {
  type ExploreFilters,
  type PeriodId,
  ageLabel,
  filterEntries,
} from "./exploreLogic";

// Periods and ages are local calendar arithmetic; this file runs in several
// time zones, including ones whose clocks jump at midnight.

const entry = (date: string): JournalEntry => ({
  id: date,
  date,
  gratitudes: [],
  memory: null,
  accomplishments: [],
  journal: "x",
});

const ALL: ExploreFilters = {
  searchText: "",
  content: "all",
  sort: "date-desc",
  period: "all-time",
};

function keep(period: PeriodId, now: Date, dates: string[]): string[] {
  return filterEntries(dates.map(entry), { ...ALL, period }, now).map(
    (e) => e.date,
  );
}

describe(`periods in ${process.env.TZ}`, () => {
  it.each([
    // Just after local midnight and just before the next one.
    [new Date(2025, 5, 15, 0, 5)],
    [new Date(2025, 5, 15, 23, 55)],
  ])("Week at %s runs from the day seven days back to today", (now) => {
    expect(
      keep("last-week", now, [
        "2025-06-16",
        "2025-06-15",
        "2025-06-08",
        "2025-06-07",
      ]),
    ).toEqual(["2025-06-15", "2025-06-08"]);
  });

  it.each([
    // A month back across a year boundary.
    [
      "last-month",
      new Date(2025, 0, 10, 9),
      ["2025-01-10", "2024-12-10", "2024-12-09"],
      ["2025-01-10", "2024-12-10"],
    ],
    // 31 March less a month carries into March: 3 March (2 March in a leap year).
    [
      "last-month",
      new Date(2025, 2, 31, 12),
      ["2025-03-03", "2025-03-02", "2025-02-28"],
      ["2025-03-03"],
    ],
    [
      "last-month",
      new Date(2024, 2, 31, 12),
      ["2024-03-02", "2024-03-01", "2024-02-29"],
      ["2024-03-02"],
    ],
    [
      "last-3-months",
      new Date(2025, 1, 15, 8),
      ["2025-02-15", "2024-11-15", "2024-11-14"],
      ["2025-02-15", "2024-11-15"],
    ],
    // Year: from 1 January, not from a year back; a future day is outside.
    [
      "this-year",
      new Date(2026, 0, 1, 0, 30),
      ["2026-01-02", "2026-01-01", "2025-12-31"],
      ["2026-01-01"],
    ],
    [
      "all-time",
      new Date(2026, 0, 1, 0, 30),
      ["2030-01-01", "1999-12-31"],
      ["2030-01-01", "1999-12-31"],
    ],
  ] as const)("%s at %s keeps %j → %j", (period, now, dates, kept) => {
    expect(keep(period, now, [...dates])).toEqual(kept);
  });

  it("counts today from local midnight, also at its first minutes", () => {
    const now = new Date(2025, 2, 30, 0, 1);
    expect(keep("last-week", now, [toDateKey(now)])).toEqual([toDateKey(now)]);
    expect(ageLabel(toDateKey(now), now)).toBe("Today");
  });
});

describe(`age labels in ${process.env.TZ}`, () => {
  const now = new Date(2025, 5, 15, 14, 0);
  const back = (days: number) => toDateKey(new Date(2025, 5, 15 - days));

  it.each([
    [0, "Today"],
    [1, "Yesterday"],
    [3, "3 days ago"],
    [6, "6 days ago"],
    [7, "1 weeks ago"],
    [10, "1 weeks ago"],
    [29, "4 weeks ago"],
    [30, "1 months ago"],
    [45, "1 months ago"],
    [364, "12 months ago"],
    [365, "1 years ago"],
    [400, "1 years ago"],
    [800, "2 years ago"],
  ])("%i days back reads %j", (days, label) => {
    expect(ageLabel(back(days), now)).toBe(label);
  });

  it("reads yesterday just after midnight as Yesterday", () => {
    const justAfter = new Date(2025, 10, 2, 0, 1);
    expect(ageLabel("2025-11-01", justAfter)).toBe("Yesterday");
  });
});
