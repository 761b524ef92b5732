import { fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toDateKey } from "@/lib/dates";
import type { MonthSummaryItem } from "@/lib/records";
import {
  type KeyboardShortcutOptions,
  type ViewMode,
  useKeyboardShortcuts,
} from "./useKeyboardShortcuts";

function summaryOf(days: Array<[string, boolean]>): MonthSummaryItem[] {
  return days.map(([date, hasEntry]) => ({
    date,
    hasEntry,
    hasGratitude: false,
    hasMemory: false,
    hasAccomplishment: false,
    hasGoalProgress: false,
    hasTodos: false,
  }));
}

function makeOptions(
  overrides: Partial<KeyboardShortcutOptions> = {},
): KeyboardShortcutOptions {
  return {
    enabled: true,
    onSave: vi.fn(),
    viewMode: "calendar",
    setViewMode: vi.fn(),
    navigateMonth: vi.fn(),
    cycleCalendarFilter: vi.fn(),
    selectedDate: "2025-03-10",
    setSelectedDate: vi.fn(),
    onEditSelectedDate: vi.fn(),
    navigateByWeeks: vi.fn(),
    monthSummary: summaryOf([
      ["2025-03-03", true],
      ["2025-03-10", true],
      ["2025-03-12", false],
      ["2025-03-20", true],
    ]),
    toggleTheme: vi.fn(),
    enterZen: vi.fn(),
    exitZen: vi.fn(),
    zenMode: false,
    setShowSearchModal: vi.fn(),
    setShowHelpModal: vi.fn(),
    setShowSettingsModal: vi.fn(),
    setShowTodoModal: vi.fn(),
    setShowTodoListModal: vi.fn(),
    ...overrides,
  };
}

function Harness({ options }: { options: KeyboardShortcutOptions }) {
  useKeyboardShortcuts(options);
  return (
    <div>
      <textarea aria-label="typing" />
      <input aria-label="field" />
      <div contentEditable aria-label="editable" />
      <button type="button">A button</button>
      <a href="#x">A link</a>
      <input id="gratitude" aria-label="gratitude" />
      <input id="memory" aria-label="memory" />
      <input id="accomplishments" aria-label="accomplishments" />
    </div>
  );
}

type Key = Parameters<typeof fireEvent.keyDown>[1];

/** Fires a key-down on `target` (the body by default); returns whether it was left alone. */
function press(key: Key, target: Element = document.body): boolean {
  return fireEvent.keyDown(target, key);
}

const ctrl = (key: string, extra: Key = {}): Key => ({
  key,
  ctrlKey: true,
  ...extra,
});

describe("keyboard map", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 2, 15, 10, 0));
  });
  afterEach(() => vi.useRealTimers());

  // Each row: the view, the key, and what it must do.
  const rows: Array<{
    name: string;
    view?: ViewMode;
    key: Key;
    extra?: Partial<KeyboardShortcutOptions>;
    expect: (o: KeyboardShortcutOptions) => void;
  }> = [
    {
      name: "Mod+S saves the Today view",
      view: "today",
      key: ctrl("s"),
      expect: (o) => expect(o.onSave).toHaveBeenCalledTimes(1),
    },
    {
      name: "Meta+Shift+S saves too",
      view: "today",
      key: { key: "S", metaKey: true, shiftKey: true },
      expect: (o) => expect(o.onSave).toHaveBeenCalledTimes(1),
    },
    {
      name: "Mod+Alt+2 switches to Today by the physical key",
      key: ctrl("™", { altKey: true, code: "Digit2" }),
      expect: (o) => expect(o.setViewMode).toHaveBeenCalledWith("today"),
    },
    {
      name: "Mod+Alt+3 switches to Explore",
      key: ctrl("3", { altKey: true, code: "Digit3" }),
      expect: (o) => expect(o.setViewMode).toHaveBeenCalledWith("explore"),
    },
    {
      name: "Mod+Alt+1 switches to the calendar",
      view: "explore",
      key: ctrl("1", { altKey: true, code: "Digit1" }),
      expect: (o) => expect(o.setViewMode).toHaveBeenCalledWith("calendar"),
    },
    {
      name: "Mod+K opens the search",
      key: ctrl("k"),
      expect: (o) => expect(o.setShowSearchModal).toHaveBeenCalledWith(true),
    },
    {
      name: "Mod+Shift+K is still the search",
      key: ctrl("K", { shiftKey: true }),
      expect: (o) => expect(o.setShowSearchModal).toHaveBeenCalledWith(true),
    },
    {
      name: "Mod+/ opens the help",
      key: ctrl("/"),
      expect: (o) => expect(o.setShowHelpModal).toHaveBeenCalledWith(true),
    },
    {
      name: "Mod+, opens the settings",
      key: ctrl(","),
      expect: (o) => expect(o.setShowSettingsModal).toHaveBeenCalledWith(true),
    },
    {
      name: "Mod+Shift+T toggles the theme",
      key: ctrl("T", { shiftKey: true }),
      expect: (o) => expect(o.toggleTheme).toHaveBeenCalledTimes(1),
    },
    {
      name: "Mod+Shift+Z outside zen enters zen",
      key: ctrl("Z", { shiftKey: true }),
      expect: (o) => {
        expect(o.enterZen).toHaveBeenCalledTimes(1);
        expect(o.exitZen).not.toHaveBeenCalled();
      },
    },
    {
      name: "Mod+Shift+Z in zen over Today saves and leaves",
      view: "today",
      key: ctrl("Z", { shiftKey: true }),
      extra: { zenMode: true },
      expect: (o) => {
        expect(o.onSave).toHaveBeenCalledTimes(1);
        expect(o.exitZen).toHaveBeenCalledTimes(1);
        expect(o.enterZen).not.toHaveBeenCalled();
      },
    },
    {
      name: "Mod+Shift+Enter opens the quick todo",
      key: ctrl("Enter", { shiftKey: true }),
      expect: (o) => expect(o.setShowTodoModal).toHaveBeenCalledWith(true),
    },
    {
      name: "Mod+Shift+L opens the uncompleted todos",
      key: ctrl("L", { shiftKey: true }),
      expect: (o) => expect(o.setShowTodoListModal).toHaveBeenCalledWith(true),
    },
    {
      name: "H with modifiers opens the help",
      view: "explore",
      key: { key: "H", shiftKey: true, altKey: true },
      expect: (o) => expect(o.setShowHelpModal).toHaveBeenCalledWith(true),
    },
    {
      name: "Mod+Left shows the previous month",
      key: ctrl("ArrowLeft"),
      expect: (o) => {
        expect(o.navigateMonth).toHaveBeenCalledWith("prev");
        expect(o.setSelectedDate).not.toHaveBeenCalled();
      },
    },
    {
      name: "Mod+Right shows the next month",
      key: ctrl("ArrowRight"),
      expect: (o) => expect(o.navigateMonth).toHaveBeenCalledWith("next"),
    },
    {
      name: "Left selects the previous day with an entry",
      key: { key: "ArrowLeft" },
      expect: (o) =>
        expect(o.setSelectedDate).toHaveBeenCalledWith("2025-03-03"),
    },
    {
      name: "Right skips a day without an entry",
      key: { key: "ArrowRight" },
      expect: (o) =>
        expect(o.setSelectedDate).toHaveBeenCalledWith("2025-03-20"),
    },
    {
      name: "Left from the first day wraps to the last",
      key: { key: "ArrowLeft" },
      extra: { selectedDate: "2025-03-03" },
      expect: (o) =>
        expect(o.setSelectedDate).toHaveBeenCalledWith("2025-03-20"),
    },
    {
      name: "Right from the last day wraps to the first",
      key: { key: "ArrowRight" },
      extra: { selectedDate: "2025-03-20" },
      expect: (o) =>
        expect(o.setSelectedDate).toHaveBeenCalledWith("2025-03-03"),
    },
    {
      name: "Left from a day without an entry selects the last",
      key: { key: "ArrowLeft" },
      extra: { selectedDate: "2025-03-12" },
      expect: (o) =>
        expect(o.setSelectedDate).toHaveBeenCalledWith("2025-03-20"),
    },
    {
      name: "Right from a day without an entry selects the first",
      key: { key: "ArrowRight" },
      extra: { selectedDate: "2025-03-12" },
      expect: (o) =>
        expect(o.setSelectedDate).toHaveBeenCalledWith("2025-03-03"),
    },
    {
      name: "Left in a month without entries changes nothing",
      key: { key: "ArrowLeft" },
      extra: { monthSummary: summaryOf([["2025-03-12", false]]) },
      expect: (o) => expect(o.setSelectedDate).not.toHaveBeenCalled(),
    },
    {
      name: "Up moves a week back",
      key: { key: "ArrowUp" },
      expect: (o) => expect(o.navigateByWeeks).toHaveBeenCalledWith("up"),
    },
    {
      name: "Down moves a week on",
      key: { key: "ArrowDown" },
      expect: (o) => expect(o.navigateByWeeks).toHaveBeenCalledWith("down"),
    },
    {
      name: "F cycles the filter",
      key: { key: "f" },
      expect: (o) => expect(o.cycleCalendarFilter).toHaveBeenCalledTimes(1),
    },
    {
      name: "T selects today",
      key: { key: "t" },
      expect: (o) =>
        expect(o.setSelectedDate).toHaveBeenCalledWith(toDateKey(new Date())),
    },
    {
      name: "Enter edits the selected day",
      key: { key: "Enter" },
      expect: (o) => expect(o.onEditSelectedDate).toHaveBeenCalledTimes(1),
    },
    {
      name: "E edits the selected day",
      key: { key: "E" },
      expect: (o) => expect(o.onEditSelectedDate).toHaveBeenCalledTimes(1),
    },
    {
      name: "Escape clears the selection",
      key: { key: "Escape" },
      expect: (o) => expect(o.setSelectedDate).toHaveBeenCalledWith(null),
    },
  ];

  it.each(rows)("$name", ({ view = "calendar", key, extra, expect: check }) => {
    const options = makeOptions({ viewMode: view, ...extra });
    render(<Harness options={options} />);
    expect(press(key)).toBe(false);
    check(options);
  });

  it("Alt+G, Alt+M and Alt+A focus the Today view's fields", () => {
    const options = makeOptions({ viewMode: "today" });
    const { getByLabelText } = render(<Harness options={options} />);
    for (const [letter, id] of [
      ["g", "gratitude"],
      ["m", "memory"],
      ["a", "accomplishments"],
    ]) {
      expect(press({ key: letter, altKey: true })).toBe(false);
      expect(document.activeElement).toBe(getByLabelText(id));
    }
  });

  it("Mod+S outside Today saves nothing", () => {
    const options = makeOptions({ onSave: undefined });
    render(<Harness options={options} />);
    expect(press(ctrl("s"))).toBe(false);
  });

  it("the calendar keys do nothing in the other views", () => {
    const options = makeOptions({ viewMode: "today" });
    render(<Harness options={options} />);
    for (const key of ["ArrowLeft", "ArrowUp", "f", "t", "Enter", "e"]) {
      expect(press({ key })).toBe(true);
    }
    expect(press({ key: "Escape" })).toBe(true);
    expect(options.setSelectedDate).not.toHaveBeenCalled();
    expect(options.onEditSelectedDate).not.toHaveBeenCalled();
    expect(options.navigateByWeeks).not.toHaveBeenCalled();
  });

  it("Escape without a selected day is left alone", () => {
    const options = makeOptions({ selectedDate: null });
    render(<Harness options={options} />);
    expect(press({ key: "Escape" })).toBe(true);
  });

  it("keys that match no row are left alone", () => {
    const options = makeOptions();
    render(<Harness options={options} />);
    for (const key of [{ key: "x" }, ctrl("j"), { key: "1" }]) {
      expect(press(key)).toBe(true);
    }
  });

  it("leaves every key alone while the lock or loading screen is up", () => {
    const options = makeOptions({ enabled: false });
    render(<Harness options={options} />);
    for (const key of [
      ctrl("k"),
      ctrl("z", { shiftKey: true }),
      ctrl(","),
      { key: "t" },
    ]) {
      expect(press(key)).toBe(true);
    }
    expect(options.setShowSearchModal).not.toHaveBeenCalled();
    expect(options.enterZen).not.toHaveBeenCalled();
    expect(options.setShowSettingsModal).not.toHaveBeenCalled();
    expect(options.setSelectedDate).not.toHaveBeenCalled();
  });

  it("a focused input or editable text keeps the plain keys", () => {
    const options = makeOptions();
    const { getByLabelText } = render(<Harness options={options} />);
    for (const label of ["typing", "field", "editable"]) {
      const target = getByLabelText(label);
      for (const key of ["h", "ArrowLeft", "ArrowUp", "f", "t", "e", "Enter"]) {
        expect(press({ key }, target)).toBe(true);
      }
      expect(press({ key: "Escape" }, target)).toBe(true);
      expect(press({ key: "g", altKey: true }, target)).toBe(true);
    }
    expect(options.setShowHelpModal).not.toHaveBeenCalled();
    expect(options.setSelectedDate).not.toHaveBeenCalled();
    expect(options.onEditSelectedDate).not.toHaveBeenCalled();

    // The Mod rows apply while typing.
    expect(press(ctrl("k"), getByLabelText("typing"))).toBe(false);
    expect(options.setShowSearchModal).toHaveBeenCalledWith(true);
  });

  it("Enter on a focused button or link is theirs, Escape is not", () => {
    const options = makeOptions();
    const { getByText } = render(<Harness options={options} />);
    for (const target of [getByText("A button"), getByText("A link")]) {
      expect(press({ key: "Enter" }, target)).toBe(true);
    }
    expect(options.onEditSelectedDate).not.toHaveBeenCalled();

    // A day cell keeps the focus after its click; Escape still cancels.
    expect(press({ key: "Escape" }, getByText("A button"))).toBe(false);
    expect(options.setSelectedDate).toHaveBeenCalledWith(null);
  });

  it("an open dialog keeps Enter and Escape", () => {
    const options = makeOptions();
    render(
      <>
        <Harness options={options} />
        <div role="dialog">
          <p>Open</p>
        </div>
      </>,
    );
    expect(press({ key: "Enter" })).toBe(true);
    expect(press({ key: "Escape" })).toBe(true);
    expect(options.onEditSelectedDate).not.toHaveBeenCalled();
    expect(options.setSelectedDate).not.toHaveBeenCalled();
    // Other keys still reach the map.
    expect(press({ key: "f" })).toBe(false);
  });

  it("a dialog fading out after closing keeps nothing", () => {
    const options = makeOptions();
    render(
      <>
        <Harness options={options} />
        <div role="dialog" data-state="closed">
          <p>Closing</p>
        </div>
      </>,
    );
    expect(press({ key: "Escape" })).toBe(false);
    expect(options.setSelectedDate).toHaveBeenCalledWith(null);
  });

  it("uses the options of the latest render", () => {
    const first = makeOptions();
    const { rerender } = render(<Harness options={first} />);
    const second = makeOptions({ selectedDate: "2025-03-20" });
    rerender(<Harness options={second} />);
    press({ key: "ArrowRight" });
    expect(first.setSelectedDate).not.toHaveBeenCalled();
    expect(second.setSelectedDate).toHaveBeenCalledWith("2025-03-03");
  });
});
