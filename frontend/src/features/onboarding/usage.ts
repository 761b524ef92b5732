const DAY_MS = 86_400_000;

/** The UTC calendar date of an instant as "YYYY-MM-DD". */
export function utcDayKey(instant: Date): string {
  return instant.toISOString().slice(0, 10);
}

/** Whole days from midnight UTC of `dayKey` to `now`; NaN for a text that is no date. */
export function wholeDaysSince(dayKey: string, now: Date): number {
  return Math.floor(
    (now.getTime() - Date.parse(`${dayKey}T00:00:00Z`)) / DAY_MS,
  );
}

/** The UTC date a week after `now`. */
export function utcDayKeyWeekAfter(now: Date): string {
  return utcDayKey(new Date(now.getTime() + 7 * DAY_MS));
}

/** Days of use after which the rating prompt is due. */
export const RATING_DUE_DAYS = 14;
/** Delay between a check that finds the prompt due and its opening. */
export const RATING_OPEN_DELAY_MS = 2000;
