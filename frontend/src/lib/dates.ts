import type { MonthSummaryItem } from "./records";

// Days are keyed by local calendar date. Never build a Date from a key with
// new Date("YYYY-MM-DD"): that is UTC midnight, the previous day west of UTC.

export const MONTH_NAMES = [
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
] as const;

const pad2 = (n: number) => String(n).padStart(2, "0");

/** The local calendar date of `date` as "YYYY-MM-DD". */
export function toDateKey(date: Date): string {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

/** The local month of `date` as "YYYY-MM". */
export function toMonthKey(date: Date): string {
  return `${date.getFullYear()}-${pad2(date.getMonth() + 1)}`;
}

/** The start of the local day a "YYYY-MM-DD" key names. */
export function fromDateKey(key: string): Date {
  const [year, month, day] = key.split("-").map(Number);
  return new Date(year, month - 1, day);
}

export interface MonthGridCell {
  date: string;
  day: number;
  isCurrentMonth: boolean;
  isToday: boolean;
  summary?: MonthSummaryItem;
}

function weekdayIndex(date: Date, weekStartsOnMonday: boolean): number {
  const sundayFirst = date.getDay();
  return weekStartsOnMonday ? (sundayFirst + 6) % 7 : sundayFirst;
}

/** The days of a "YYYY-MM" month, padded with neighbouring days to whole weeks. */
export function buildMonthGrid(
  monthKey: string,
  weekStartsOnMonday: boolean,
  summary: MonthSummaryItem[],
): MonthGridCell[] {
  const [year, month] = monthKey.split("-").map(Number);
  const first = new Date(year, month - 1, 1);
  const last = new Date(year, month, 0);
  const lead = weekdayIndex(first, weekStartsOnMonday);
  const trail = 6 - weekdayIndex(last, weekStartsOnMonday);
  const count = lead + last.getDate() + trail;
  const today = toDateKey(new Date());

  const cells: MonthGridCell[] = [];
  for (let i = 0; i < count; i++) {
    // Step by calendar day, not by 24 hours, so a DST change cannot skip or
    // repeat a day.
    const day = new Date(year, month - 1, 1 - lead + i);
    const key = toDateKey(day);
    cells.push({
      date: key,
      day: day.getDate(),
      isCurrentMonth: day.getMonth() === month - 1,
      isToday: key === today,
      summary: summary.find((item) => item.date === key),
    });
  }
  return cells;
}

const SHORT_DAY = new Intl.DateTimeFormat("en-US", {
  weekday: "short",
  month: "short",
  day: "numeric",
  year: "numeric",
});

const LONG_DAY = new Intl.DateTimeFormat("en-US", {
  weekday: "long",
  month: "long",
  day: "numeric",
  year: "numeric",
});

/** The local day a key names, as "Sat, Mar 1, 2025". */
export function formatShortDay(key: string): string {
  return SHORT_DAY.format(fromDateKey(key));
}

/** The local day a key names, as "Saturday, March 1, 2025". */
export function formatLongDay(key: string): string {
  return LONG_DAY.format(fromDateKey(key));
}
