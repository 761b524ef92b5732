import { Button } from "@/components/ui/button";
import { MONTH_NAMES } from "@/lib/dates";
import type { FieldVisibility } from "@/shared/settings/settings";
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

function FilterLabel({
  filter,
  mono,
  active,
}: {
  filter: CalendarFilter;
  mono: boolean;
  active: boolean;
}) {
  if (filter === "all") return "All";
  const { emoji, label, color } = FILTER_FIELDS[filter];
  if (!mono) return `${emoji} ${label}`;
  return (
    <>
      <EmojiIcon
        emoji={emoji}
        useMonochromeIcons
        size={14}
        className={active ? "text-white" : color}
      />{" "}
      {label}
    </>
  );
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
          return (
            <Button
              key={option}
              size="sm"
              variant={active ? "default" : "outline"}
              aria-pressed={active}
              onClick={() => onFilterChange(option)}
            >
              <FilterLabel filter={option} mono={mono} active={active} />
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
