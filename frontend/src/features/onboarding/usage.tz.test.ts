import { describe, expect, it } from "vitest";
import { utcDayKey, utcDayKeyWeekAfter, wholeDaysSince } from "./usage";

// The rating countdown runs on UTC days, whatever the local zone.
describe("UTC day arithmetic", () => {
  it.each([
    ["2026-03-15T00:30:00Z", "2026-03-15"],
    ["2026-03-14T23:59:59.999Z", "2026-03-14"],
    ["2026-03-15T23:30:00-05:00", "2026-03-16"],
  ])("the UTC day of %s is %s", (instant, key) => {
    expect(utcDayKey(new Date(instant))).toBe(key);
  });

  it.each([
    ["2026-03-01", "2026-03-14T23:59:59.999Z", 13],
    ["2026-03-01", "2026-03-15T00:00:00Z", 14],
    ["2026-03-22", "2026-03-15T12:00:00Z", -7],
    ["2026-02-20", "2026-03-06T00:00:00Z", 14],
  ])("from %s to %s is %d whole days", (key, now, days) => {
    expect(wholeDaysSince(key, new Date(now))).toBe(days);
  });

  it("a week later crosses a clock change as seven UTC days", () => {
    expect(utcDayKeyWeekAfter(new Date("2026-03-25T23:30:00Z"))).toBe(
      "2026-04-01",
    );
  });
});
