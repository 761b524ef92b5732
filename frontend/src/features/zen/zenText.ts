/**
 * The local time as "3:07 pm": hour without a leading zero, two-digit
 * minutes, 12-hour clock, lower case. Built by hand because the locale
 * formatter may put a narrow no-break space before the day period.
 */
export function formatTimeStamp(date: Date): string {
  const hours = date.getHours();
  const hour = hours % 12 === 0 ? 12 : hours % 12;
  const minutes = String(date.getMinutes()).padStart(2, "0");
  return `${hour}:${minutes} ${hours < 12 ? "am" : "pm"}`;
}

/** Words are the pieces between runs of white space; a blank text has none. */
export function wordCount(text: string): number {
  const trimmed = text.trim();
  return trimmed === "" ? 0 : trimmed.split(/\s+/).length;
}
