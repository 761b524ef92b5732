import { describe, expect, it } from "vitest";
import { DAILY_QUOTES, quoteOfTheDay } from "./quotes";

describe(`the saying of the day in ${process.env.TZ}`, () => {
  it("picks the saying by local day of the year", () => {
    expect(quoteOfTheDay(new Date(2025, 0, 1, 12))).toBe(DAILY_QUOTES[1]);
    expect(quoteOfTheDay(new Date(2025, 3, 11, 12))).toBe(DAILY_QUOTES[0]);
    expect(quoteOfTheDay(new Date(2025, 0, 1, 0, 30))).toBe(DAILY_QUOTES[1]);
  });
});
