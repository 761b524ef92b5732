import type { CalendarFilter } from "./useCalendar";

type ContentFilter = Exclude<CalendarFilter, "all">;

/** The field behind each filter, with its emoji, label and icon colours. */
export const FILTER_FIELDS: Record<
  ContentFilter,
  { emoji: string; label: string; color: string }
> = {
  memory: {
    emoji: "💫",
    label: "Memory",
    color: "text-[#32CD32] dark:text-[#00E5FF]",
  },
  gratitude: {
    emoji: "🙏",
    label: "Gratitude",
    color: "text-[#FFB800] dark:text-[#FFD700]",
  },
  accomplishment: {
    emoji: "🏆",
    label: "Accomplishment",
    color: "text-[#FF6B47] dark:text-[#FF8A80]",
  },
};
