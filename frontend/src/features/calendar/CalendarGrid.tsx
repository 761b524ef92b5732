import type { ReactNode } from "react";
import {
  Tooltip,
  TooltipContent,
  TooltipProvider,
  TooltipTrigger,
} from "@/components/ui/tooltip";
import { type MonthGridCell, buildMonthGrid, formatLongDay } from "@/lib/dates";
import type { MonthSummaryItem } from "@/lib/records";
import { joinClassNames } from "@/lib/utils";
import type { FieldVisibility } from "@/shared/settings/settings";
import { EmojiIcon } from "@/components/icons";
import { FILTER_FIELDS } from "./fieldStyle";
import type { CalendarFilter } from "./useCalendar";

const SUNDAY_FIRST = ["Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"];
const MONDAY_FIRST = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];
const MAX_SHORT_TEXT = 50;

export interface CalendarGridProps {
  currentMonth: string;
  weekStartsOnMonday: boolean;
  summary: MonthSummaryItem[];
  filter: CalendarFilter;
  selectedDate: string | null;
  useMonochromeIcons: boolean;
  fieldVisibility: FieldVisibility;
  onDateClick: (date: string) => void;
  onDateDoubleClick: (date: string) => void;
  getFilteredContent: (date: string) => string | null;
}

/** Accomplishments as shown in a cell: split at line breaks and commas. */
function splitAccomplishments(content: string): string[] {
  return content.split(/\n|,\s*/).filter((piece) => piece !== "");
}

function WithTooltip({
  tip,
  children,
}: {
  tip: ReactNode;
  children: ReactNode;
}) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <div>{children}</div>
      </TooltipTrigger>
      <TooltipContent side="top" className="max-w-xs whitespace-pre-wrap">
        {tip}
      </TooltipContent>
    </Tooltip>
  );
}

function Marker({
  filter,
  mono,
  selected,
}: {
  filter: Exclude<CalendarFilter, "all">;
  mono: boolean;
  selected: boolean;
}) {
  const { emoji, color } = FILTER_FIELDS[filter];
  if (!mono) return <span aria-hidden>{emoji}</span>;
  return (
    <EmojiIcon
      emoji={emoji}
      useMonochromeIcons
      size={10}
      className={joinClassNames(
        "inline shrink-0",
        selected ? "text-white/90" : color,
      )}
    />
  );
}

function CellContent({
  filter,
  content,
  mono,
  selected,
}: {
  filter: Exclude<CalendarFilter, "all">;
  content: string;
  mono: boolean;
  selected: boolean;
}) {
  const marker = <Marker filter={filter} mono={mono} selected={selected} />;
  if (filter === "accomplishment") {
    const pieces = splitAccomplishments(content);
    const lines = (list: string[]) =>
      list.map((piece, i) => (
        <div key={i} className="flex items-start gap-1">
          {marker}
          <span className="min-w-0 break-words">{piece}</span>
        </div>
      ));
    const shown = (
      <div className="space-y-0.5">
        {lines(pieces.slice(0, 2))}
        {pieces.length > 2 && (
          <div className="opacity-70">+{pieces.length - 2} more</div>
        )}
      </div>
    );
    return pieces.length > 2 ? (
      <WithTooltip tip={lines(pieces)}>{shown}</WithTooltip>
    ) : (
      shown
    );
  }
  const cut = content.length > MAX_SHORT_TEXT;
  const shown = (
    <div className="flex items-start gap-1">
      {marker}
      <span className="min-w-0 break-words">
        {cut ? `${content.slice(0, MAX_SHORT_TEXT)}...` : content}
      </span>
    </div>
  );
  return cut ? <WithTooltip tip={content}>{shown}</WithTooltip> : shown;
}

function cellClasses(
  cell: MonthGridCell,
  selected: boolean,
  contentMode: boolean,
) {
  return joinClassNames(
    "relative flex h-auto min-h-[90px] w-full flex-col whitespace-normal rounded-lg p-2 xl:min-h-[100px]",
    contentMode
      ? "items-start justify-start text-left 2xl:min-h-[110px]"
      : "items-center justify-center 2xl:min-h-[120px]",
    !cell.isCurrentMonth && "text-muted-foreground/50",
    selected
      ? "scale-[0.96] border-2 border-primary bg-primary/70 text-white ring-2 ring-primary hover:bg-primary/70"
      : cell.isToday
        ? "border-2 border-primary bg-primary/10 ring-2 ring-primary/30"
        : cell.summary?.hasEntry
          ? "border border-primary bg-card/60"
          : "hover:bg-accent/20 hover:ring-1 hover:ring-primary/30",
  );
}

/** The month as a grid of days with their flags or their filtered content. */
export function CalendarGrid({
  currentMonth,
  weekStartsOnMonday,
  summary,
  filter,
  selectedDate,
  useMonochromeIcons: mono,
  fieldVisibility,
  onDateClick,
  onDateDoubleClick,
  getFilteredContent,
}: CalendarGridProps) {
  const cells = buildMonthGrid(currentMonth, weekStartsOnMonday, summary);
  const weekdays = weekStartsOnMonday ? MONDAY_FIRST : SUNDAY_FIRST;
  const legend = [
    {
      visible: fieldVisibility.gratitude,
      pill: "gratitude-pill",
      label: "Gratitude",
    },
    { visible: fieldVisibility.memory, pill: "memory-pill", label: "Memory" },
    {
      visible: fieldVisibility.accomplishments,
      pill: "accomplishment-pill",
      label: "Accomplishment",
    },
  ].filter((item) => item.visible);

  return (
    <TooltipProvider delayDuration={300}>
      <div className="grid grid-cols-7 gap-2">
        {weekdays.map((name) => (
          <div
            key={name}
            className="text-center text-sm font-medium text-muted-foreground"
          >
            {name}
          </div>
        ))}
        {cells.map((cell) => {
          const selected = cell.date === selectedDate;
          const content = getFilteredContent(cell.date);
          const contentMode =
            filter !== "all" && content !== null && content.trim() !== "";
          const row = cell.summary;
          return (
            <button
              key={cell.date}
              type="button"
              data-date={cell.date}
              aria-label={formatLongDay(cell.date)}
              aria-pressed={selected}
              aria-current={cell.isToday ? "date" : undefined}
              className={cellClasses(cell, selected, contentMode)}
              onClick={() => onDateClick(cell.date)}
              onDoubleClick={() => onDateDoubleClick(cell.date)}
            >
              <span
                className={joinClassNames(
                  "text-sm",
                  selected && "font-bold text-white",
                  !selected && cell.isToday && "font-bold text-primary",
                )}
              >
                {cell.day}
              </span>
              {contentMode && (
                <div className="mt-1 w-full text-xs">
                  <CellContent
                    filter={filter}
                    content={content}
                    mono={mono}
                    selected={selected}
                  />
                </div>
              )}
              {!contentMode && row && filter === "all" && (
                <div className="absolute bottom-2 flex gap-1">
                  {row.hasGratitude && fieldVisibility.gratitude && (
                    <span
                      data-testid="gratitude-pill"
                      className="gratitude-pill size-2 rounded-full"
                    />
                  )}
                  {row.hasMemory && fieldVisibility.memory && (
                    <span
                      data-testid="memory-pill"
                      className="memory-pill size-2 rounded-full"
                    />
                  )}
                  {row.hasAccomplishment && fieldVisibility.accomplishments && (
                    <span
                      data-testid="accomplishment-pill"
                      className="accomplishment-pill size-2 rounded-full"
                    />
                  )}
                </div>
              )}
            </button>
          );
        })}
      </div>
      {legend.length > 0 && (
        <div className="mt-4 flex gap-4 text-xs text-muted-foreground">
          {legend.map((item) => (
            <span key={item.pill} className="flex items-center gap-1">
              <span className={`${item.pill} size-2 rounded-full`} />
              {item.label}
            </span>
          ))}
        </div>
      )}
    </TooltipProvider>
  );
}
