import { Button } from "@/components/ui/button";
import { MONTH_NAMES } from "@/lib/dates";
import type { FieldVisibility } from "@/features/settings/settings";
import { EmojiIcon } from "@/components/icons";
import { FILTER_FIELDS } from "./fieldStyle";
import {
  type CalendarFilter,
  type MonthDirection,
  availableFilters,
} from "./useCalendar";

export interface CalendarHeaderProps {
  currentMonth: string;
  filter: CalendarFilter;
  useMonochromeIcons: boolean;
  fieldVisibility: FieldVisibility;
  onFilterChange: (filter: CalendarFilter) => void;
  onNavigateMonth: (direction: MonthDirection) => void;
}

export function CalendarHeader({
  currentMonth,
  filter,
  useMonochromeIcons: mono,
  fieldVisibility,
  onFilterChange,
  onNavigateMonth,
}: CalendarHeaderProps) {
  const [year, month] = currentMonth.split("-").map(Number);
  return (
    <div className="flex flex-wrap items-start justify-between gap-4">
      <div>
        <h2 className="font-serif text-3xl font-bold">
          {MONTH_NAMES[month - 1]} {year}
        </h2>
        <p className="text-muted-foreground">
          Track your daily journaling progress
        </p>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        {availableFilters(fieldVisibility).map((option) => {
          const active = option === filter;
          const variant = active ? "default" : "outline";
          if (option === "all") {
            return (
              <Button
                key={option}
                size="sm"
                variant={variant}
                aria-pressed={active}
                onClick={() => onFilterChange(option)}
              >
                All
              </Button>
            );
          }
          const { emoji, label, color } = FILTER_FIELDS[option];
          return (
            <Button
              key={option}
              size="sm"
              variant={variant}
              aria-pressed={active}
              onClick={() => onFilterChange(option)}
            >
              {mono ? (
                <>
                  <EmojiIcon
                    emoji={emoji}
                    useMonochromeIcons
                    size={14}
                    className={active ? "text-white" : color}
                  />{" "}
                  {label}
                </>
              ) : (
                `${emoji} ${label}`
              )}
            </Button>
          );
        })}
        <Button
          size="sm"
          variant="outline"
          onClick={() => onNavigateMonth("prev")}
        >
          ← Previous
        </Button>
        <Button
          size="sm"
          variant="outline"
          onClick={() => onNavigateMonth("next")}
        >
          Next →
        </Button>
      </div>
    </div>
  );
}
