import { describe, expect, it } from "vitest";
import { shiftMonth } from "./useCalendar";
import { shiftWeek } from "./useWeekNavigation";

// Day arithmetic done in UTC, where no clock ever jumps.
function plusDaysUtc(key: string, days: number): string {
  const [y, m, d] = key.split("-").map(Number);
  return new Date(Date.UTC(y, m - 1, d + days)).toISOString().slice(0, 10);
}

describe(`calendar days in ${process.env.TZ}`, () => {
  it("moves a week on the local calendar, across months and clock changes", () => {
    expect(shiftWeek("2025-03-25", "down")).toBe("2025-04-01");
    for (let i = 0; i < 366; i++) {
      const day = plusDaysUtc("2024-01-01", i);
      expect(shiftWeek(day, "down")).toBe(plusDaysUtc(day, 7));
      expect(shiftWeek(day, "up")).toBe(plusDaysUtc(day, -7));
    }
  });

  it("moves a month across the year's end", () => {
    expect(shiftMonth("2025-01", "prev")).toBe("2024-12");
    expect(shiftMonth("2025-12", "next")).toBe("2026-01");
  });
});
