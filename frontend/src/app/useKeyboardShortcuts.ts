import { useEffect, useRef } from "react";
import { toDateKey } from "@/lib/dates";
import { handledElsewhere, isTyping } from "@/lib/keyEvents";
import type { MonthSummaryItem } from "@/lib/records";

export type ViewMode = "calendar" | "today" | "explore";

export interface KeyboardShortcutOptions {
  /** False while the lock or loading screen is up: every key is left alone. */
  enabled: boolean;
  /** The Today view's save, while it is the current view. */
  onSave?: () => void;
  viewMode: ViewMode;
  setViewMode: (view: ViewMode) => void;
  navigateMonth: (direction: "prev" | "next") => void;
  cycleCalendarFilter: () => void;
  selectedDate: string | null;
  setSelectedDate: (date: string | null) => void;
  onEditSelectedDate: () => void;
  navigateByWeeks: (direction: "up" | "down") => void;
  monthSummary: MonthSummaryItem[];
  toggleTheme: () => void;
  enterZen: () => void;
  exitZen: () => void;
  zenMode: boolean;
  setShowSearchModal: (open: boolean) => void;
  setShowHelpModal: (open: boolean) => void;
  setShowSettingsModal: (open: boolean) => void;
  setShowTodoModal: (open: boolean) => void;
  setShowTodoListModal: (open: boolean) => void;
}

const VIEW_BY_DIGIT: Record<string, ViewMode> = {
  Digit1: "calendar",
  Digit2: "today",
  Digit3: "explore",
};

const FIELD_BY_LETTER: Record<string, string> = {
  g: "gratitude",
  m: "memory",
  a: "accomplishments",
};

/** The day before or after `selected` among the days with an entry, wrapping round. */
function neighbourDay(
  summary: MonthSummaryItem[],
  selected: string | null,
  step: -1 | 1,
): string | null {
  const days = summary.filter((item) => item.hasEntry).map((i) => i.date);
  if (days.length === 0) return null;
  const index = selected === null ? -1 : days.indexOf(selected);
  if (step < 0) return index > 0 ? days[index - 1] : days[days.length - 1];
  return index >= 0 && index < days.length - 1 ? days[index + 1] : days[0];
}

/**
 * Finds the row of the keyboard map an event matches and returns its action,
 * or undefined when no row matches (the key is then left alone).
 */
function matchShortcut(
  event: KeyboardEvent,
  o: KeyboardShortcutOptions,
): (() => void) | undefined {
  const mod = event.metaKey || event.ctrlKey;
  const key = event.key.toLowerCase();
  const typing = isTyping(event);
  const calendar = o.viewMode === "calendar" && !typing;

  if (mod && key === "s") return () => o.onSave?.();
  if (mod && event.altKey && event.code in VIEW_BY_DIGIT) {
    return () => o.setViewMode(VIEW_BY_DIGIT[event.code]);
  }
  if (mod && key === "k") return () => o.setShowSearchModal(true);
  if (mod && key === "/") return () => o.setShowHelpModal(true);
  if (mod && key === ",") return () => o.setShowSettingsModal(true);
  if (mod && event.shiftKey && key === "t") return o.toggleTheme;
  if (mod && event.shiftKey && key === "z") {
    return () => {
      if (o.zenMode) {
        // The save runs on its own; the writer closes at once.
        o.onSave?.();
        o.exitZen();
      } else {
        o.enterZen();
      }
    };
  }
  if (mod && event.shiftKey && key === "enter") {
    return () => o.setShowTodoModal(true);
  }
  if (mod && event.shiftKey && key === "l") {
    return () => o.setShowTodoListModal(true);
  }
  if (key === "h" && !typing) return () => o.setShowHelpModal(true);

  if (calendar) {
    if (mod && (key === "arrowleft" || key === "arrowright")) {
      return () => o.navigateMonth(key === "arrowleft" ? "prev" : "next");
    }
    if (key === "arrowleft" || key === "arrowright") {
      return () => {
        const day = neighbourDay(
          o.monthSummary,
          o.selectedDate,
          key === "arrowleft" ? -1 : 1,
        );
        if (day !== null) o.setSelectedDate(day);
      };
    }
    if (key === "arrowup" || key === "arrowdown") {
      return () => o.navigateByWeeks(key === "arrowup" ? "up" : "down");
    }
    if (key === "f") return o.cycleCalendarFilter;
    if (key === "t") return () => o.setSelectedDate(toDateKey(new Date()));
    if (key === "enter" && !handledElsewhere(event))
      return o.onEditSelectedDate;
    if (key === "e") return o.onEditSelectedDate;
    if (
      key === "escape" &&
      o.selectedDate !== null &&
      !handledElsewhere(event)
    ) {
      return () => o.setSelectedDate(null);
    }
  }

  if (o.viewMode === "today" && !typing && event.altKey) {
    const id = FIELD_BY_LETTER[key];
    if (id) return () => document.getElementById(id)?.focus();
  }
  return undefined;
}

/** The in-window keyboard map: one key-down listener on the window. */
export function useKeyboardShortcuts(options: KeyboardShortcutOptions): void {
  const latest = useRef(options);
  useEffect(() => {
    latest.current = options;
  });

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!latest.current.enabled) return;
      const action = matchShortcut(event, latest.current);
      if (!action) return;
      event.preventDefault();
      action();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
