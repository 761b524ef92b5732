import { fromDateKey } from "@/lib/dates";

/** A day key written out in US English, e.g. "Monday, March 10, 2025". */
export function formatLongDate(dateKey: string): string {
  return fromDateKey(dateKey).toLocaleDateString("en-US", {
    weekday: "long",
    month: "long",
    day: "numeric",
    year: "numeric",
  });
}
