import { useCallback } from "react";
import { fromDateKey, toDateKey, toMonthKey } from "@/lib/dates";

export type WeekDirection = "up" | "down";

/** The day key seven calendar days before ("up") or after `date`. */
export function shiftWeek(date: string, direction: WeekDirection | string) {
  const day = fromDateKey(date);
  day.setDate(day.getDate() + (direction === "up" ? -7 : 7));
  return toDateKey(day);
}

/** Moves the selection by a week, switching the month first when it leaves it. */
export function useWeekNavigation({
  selectedDate,
  currentMonth,
  setCurrentMonth,
  setSelectedDate,
}: {
  selectedDate: string;
  currentMonth: string;
  setCurrentMonth: (month: string) => void;
  setSelectedDate: (date: string) => void;
}) {
  const navigateByWeeks = useCallback(
    async (direction: WeekDirection | string) => {
      const next = shiftWeek(selectedDate, direction);
      const month = toMonthKey(fromDateKey(next));
      if (month !== currentMonth) {
        setCurrentMonth(month);
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      setSelectedDate(next);
    },
    [selectedDate, currentMonth, setCurrentMonth, setSelectedDate],
  );
  return { navigateByWeeks };
}
