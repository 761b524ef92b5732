import { afterEach, describe, expect, it, vi } from "vitest";
import type { MonthSummaryItem } from "./records";
import {
  buildMonthGrid,
  formatLongDay,
  formatShortDay,
  fromDateKey,
  toDateKey,
  toMonthKey,
} from "./dates";

const summaryFor = (date: string): MonthSummaryItem => ({
  date,
  hasEntry: true,
  hasGratitude: true,
  hasMemory: false,
  hasAccomplishment: false,
  hasGoalProgress: false,
  hasTodos: false,
});

function nextKey(key: string): string {
  const [y, m, d] = key.split("-").map(Number);
  return toDateKey(new Date(y, m - 1, d + 1));
}

describe(`local calendar dates in ${process.env.TZ}`, () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("runs in the zone it names", () => {
    expect(Intl.DateTimeFormat().resolvedOptions().timeZone).toBe(
      process.env.TZ === "UTC" ? "UTC" : process.env.TZ,
    );
  });

  it.each([
    [new Date(2026, 1, 3, 0, 30), "2026-02-03", "2026-02"],
    [new Date(2026, 1, 3, 23, 59), "2026-02-03", "2026-02"],
    [new Date(2025, 11, 31, 23, 59, 59), "2025-12-31", "2025-12"],
    [new Date(2026, 0, 1, 0, 0, 1), "2026-01-01", "2026-01"],
  ])("keys %s as its local day", (date, dayKey, monthKey) => {
    expect(toDateKey(date)).toBe(dayKey);
    expect(toMonthKey(date)).toBe(monthKey);
  });

  it("reads every key of two years back as the same local day", () => {
    let key = "2025-01-01";
    let days = 0;
    while (key !== "2027-01-01") {
      const date = fromDateKey(key);
      expect(toDateKey(date), key).toBe(key);
      // Local midnight, or the first hour of the day where midnight is skipped.
      expect(date.getHours(), key).toBeLessThan(2);
      key = nextKey(key);
      days++;
    }
    expect(days).toBe(365 + 365);
  });

  it.each([
    ["2026-02", false, 28, "2026-02-01", "2026-02-28"],
    ["2026-02", true, 35, "2026-01-26", "2026-03-01"],
    ["2025-03", false, 42, "2025-02-23", "2025-04-05"],
    ["2025-03", true, 42, "2025-02-24", "2025-04-06"],
    ["2025-06", false, 35, "2025-06-01", "2025-07-05"],
    ["2025-06", true, 42, "2025-05-26", "2025-07-06"],
  ])(
    "grids %s (Monday first: %s) as %i cells from %s to %s",
    (month, mondayFirst, count, first, last) => {
      const cells = buildMonthGrid(month, mondayFirst, []);
      expect(cells).toHaveLength(count);
      expect(cells[0].date).toBe(first);
      expect(cells.at(-1)!.date).toBe(last);
    },
  );

  it("fills every month of 2025 with whole weeks of consecutive days", () => {
    for (const mondayFirst of [false, true]) {
      for (let month = 1; month <= 12; month++) {
        const monthKey = `2025-${String(month).padStart(2, "0")}`;
        const cells = buildMonthGrid(monthKey, mondayFirst, []);
        const label = `${monthKey} monday=${mondayFirst}`;
        expect(cells.length % 7, label).toBe(0);
        expect(fromDateKey(cells[0].date).getDay(), label).toBe(
          mondayFirst ? 1 : 0,
        );
        for (let i = 1; i < cells.length; i++) {
          expect(cells[i].date, label).toBe(nextKey(cells[i - 1].date));
        }
        const inMonth = cells.filter((c) => c.isCurrentMonth);
        expect(inMonth[0].date, label).toBe(`${monthKey}-01`);
        expect(
          inMonth.map((c) => c.day),
          label,
        ).toEqual(Array.from({ length: inMonth.length }, (_, i) => i + 1));
        expect(
          cells.every((c) => c.isCurrentMonth === c.date.startsWith(monthKey)),
          label,
        ).toBe(true);
      }
    }
  });

  it("marks today by the local date and attaches each day's summary", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 1, 1, 0, 30));
    const cells = buildMonthGrid("2026-02", true, [
      summaryFor("2026-01-27"),
      summaryFor("2026-02-14"),
      summaryFor("2026-05-01"),
    ]);
    expect(cells.filter((c) => c.isToday).map((c) => c.date)).toEqual([
      "2026-02-01",
    ]);
    expect(
      cells.filter((c) => c.summary).map((c) => [c.date, c.summary!.date]),
    ).toEqual([
      ["2026-01-27", "2026-01-27"],
      ["2026-02-14", "2026-02-14"],
    ]);
  });

  it.each([
    ["2025-03-01", "Sat, Mar 1, 2025", "Saturday, March 1, 2025"],
    ["2026-01-01", "Thu, Jan 1, 2026", "Thursday, January 1, 2026"],
    ["2024-12-31", "Tue, Dec 31, 2024", "Tuesday, December 31, 2024"],
  ])("writes %s as the day it names", (key, short, long) => {
    expect(formatShortDay(key)).toBe(short);
    expect(formatLongDay(key)).toBe(long);
  });
});
