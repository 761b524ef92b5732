import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { announceJournalImport } from "@/lib/journalImports";
import { toast } from "@/lib/toast";
import { ZenSessionProvider } from "@/shared/zen/ZenSession";
import { SettingsProvider } from "@/shared/settings/SettingsProvider";
import { type AppSettings, DEFAULT_SETTINGS } from "@/shared/settings/settings";
import { fakeTimersPerTest, tick } from "@/test/clock";
import {
  type JournalStore,
  installJournalStore,
  todo,
} from "@/test/journalStore";
import { withZenSession } from "@/test/zenSession";
import { type CalendarNavigation, CalendarView } from "./CalendarView";

vi.mock("@/lib/toast", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/toast")>()),
  toast: vi.fn(),
}));

const TODAY = "2025-03-10";
const cell = (date: string) =>
  document.querySelector<HTMLElement>(`[data-date="${date}"]`)!;
const calls = (cmd: string) =>
  store.bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const journal = () =>
  document.getElementById("edit-journal") as HTMLTextAreaElement;

let store: JournalStore;

fakeTimersPerTest(new Date(2025, 2, 10, 12, 0));

beforeEach(() => {
  vi.mocked(toast).mockClear();
  store = installJournalStore();
  // Popovers measure their anchor.
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

async function renderCalendar(settings: Partial<AppSettings> = {}) {
  let navigation: CalendarNavigation | undefined;
  const all = { ...DEFAULT_SETTINGS, ...settings };
  const zen = withZenSession(
    <CalendarView
      settings={all}
      onNavigationChange={(n) => (navigation = n)}
    />,
  );
  const view = render(<SettingsProvider>{zen.element}</SettingsProvider>);
  await tick(0);
  return {
    ...view,
    nav: () => navigation!,
    zenText: () => zen.session().text,
    rerenderWith: (more: Partial<AppSettings>) =>
      view.rerender(
        <SettingsProvider>
          <ZenSessionProvider>
            <CalendarView
              settings={{ ...all, ...more }}
              onNavigationChange={(n) => (navigation = n)}
            />
          </ZenSessionProvider>
        </SettingsProvider>,
      ),
  };
}

/** Runs what waits for the next frame (the fake clock's) and the updates it sets off. */
const nextFrame = () => act(() => void vi.advanceTimersToNextFrame());

async function click(date: string) {
  fireEvent.click(cell(date));
  await tick(0);
}

describe("CalendarView days", () => {
  it("opens on today with the editor and shows each day's flags", async () => {
    store.entries.set("2025-03-03", { gratitudes: ["g"], memory: "m" });
    store.entries.set(TODAY, { journal: "today's text" });
    await renderCalendar();
    expect(screen.getByRole("heading", { name: "March 2025" })).toBeVisible();
    expect(
      screen.getByRole("heading", { name: "Monday, March 10, 2025" }),
    ).toBeVisible();
    expect(journal()).toHaveValue("today's text");
    const flagged = within(cell("2025-03-03"));
    expect(flagged.getByTestId("gratitude-pill")).toBeInTheDocument();
    expect(flagged.getByTestId("memory-pill")).toBeInTheDocument();
    expect(flagged.queryByTestId("accomplishment-pill")).toBeNull();
    expect(cell(TODAY)).toHaveAttribute("aria-pressed", "true");
  });

  it("clicking another day saves the edited day only when it changed, then edits the new one", async () => {
    store.entries.set("2025-03-04", { journal: "fourth" });
    await renderCalendar();
    await click("2025-03-04");
    expect(calls("entries_upsert")).toHaveLength(0);
    expect(journal()).toHaveValue("fourth");

    fireEvent.change(journal(), { target: { value: "fourth, edited" } });
    await click("2025-03-05");
    expect(calls("entries_upsert")).toEqual([
      expect.objectContaining({
        date: "2025-03-04",
        journal: "fourth, edited",
      }),
    ]);
    expect(
      screen.getByRole("heading", { name: "Wednesday, March 5, 2025" }),
    ).toBeVisible();
    expect(journal()).toHaveValue("");
    // The save refreshed the month: the edited day now carries its flag.
    expect(cell("2025-03-04")).toHaveClass("border-primary");
    await tick(2000);
    expect(calls("entries_upsert")).toHaveLength(1);
  });

  it("a failed save keeps the unsaved day in the editor and the selection", async () => {
    await renderCalendar();
    fireEvent.change(journal(), { target: { value: "unsaved" } });
    store.fail("entries_upsert", "database is locked");
    await click("2025-03-04");
    expect(journal()).toHaveValue("unsaved");
    expect(cell(TODAY)).toHaveAttribute("aria-pressed", "true");
    expect(toast).toHaveBeenCalledWith(
      expect.objectContaining({
        description: "Failed to save entry: database is locked",
      }),
    );
  });

  it("a day that fails to load is read-only until it loads", async () => {
    await renderCalendar();
    store.fail("entries_get_by_date", "malformed record");
    await click("2025-03-04");
    expect(screen.getByText(/could not be loaded/)).toBeVisible();
    fireEvent.change(journal(), { target: { value: "typed" } });
    await click("2025-03-05");
    expect(calls("entries_upsert")).toHaveLength(0);
  });

  it("autosaves 500 ms after the last change in the editor", async () => {
    await renderCalendar();
    fireEvent.change(journal(), { target: { value: "a" } });
    await tick(499);
    expect(calls("entries_upsert")).toHaveLength(0);
    await tick(1);
    expect(calls("entries_upsert")).toEqual([
      expect.objectContaining({ date: TODAY, journal: "a" }),
    ]);
  });
});

describe("CalendarView autofill", () => {
  beforeEach(() => {
    localStorage.setItem(
      "journaling-app-settings",
      JSON.stringify({ ai: { enabled: true, hasSavedKey: true } }),
    );
    store.bridge.handle("ai_key_status", () => ({
      success: true,
      data: { hasKey: true },
    }));
  });

  /** Starts an autofill on today's entry whose answer waits for the call returned. */
  async function autofillToday() {
    let release!: () => Promise<void>;
    store.bridge.handle(
      "ai_execute_prompt",
      () =>
        new Promise((resolve) => {
          release = () =>
            act(async () =>
              resolve({
                success: true,
                data: { response: '{"gratitude": "Sun", "memory": "Walk"}' },
              }),
            );
        }),
    );
    store.entries.set(TODAY, { journal: "A good day." });
    const view = await renderCalendar();
    fireEvent.click(screen.getByRole("button", { name: "Autofill" }));
    await tick(0);
    return { ...view, release: () => release() };
  }

  it("a late answer fills the day it was asked for while the editor stays open on another", async () => {
    store.entries.set("2025-03-04", { journal: "fourth" });
    const { nav, release } = await autofillToday();
    act(() => {
      nav().setSelectedDate("2025-03-04");
      nav().onEditSelectedDate();
    });
    await tick(0);
    expect(journal()).toHaveValue("fourth");
    await release();
    await tick(500);
    expect(calls("entries_upsert")).toEqual([
      expect.objectContaining({
        date: TODAY,
        gratitudes: ["Sun"],
        memory: "Walk",
        journal: "A good day.",
      }),
    ]);
  });

  it.each([
    [
      "the calendar is left",
      async (view: { unmount: () => void }) => view.unmount(),
    ],
    [
      "the editor is closed",
      async () => {
        // The next day takes a while to load: the editor is closed meanwhile.
        store.bridge.delay("entries_get_by_date", 10);
        await click("2025-03-04");
        expect(journal()).toBeNull();
      },
    ],
  ])(
    "drops an answer that comes after %s: the day may be edited elsewhere by then",
    async (_case, leave) => {
      const view = await autofillToday();
      await leave(view);
      vi.mocked(toast).mockClear();
      await view.release();
      await tick(2000);
      expect(calls("entries_upsert")).toEqual([]);
      expect(toast).not.toHaveBeenCalled();
    },
  );
});

describe("CalendarView navigation", () => {
  it("cycles the filters of visible fields and drops a hidden field's filter", async () => {
    const { nav, rerenderWith } = await renderCalendar();
    const seen: string[] = [];
    for (let i = 0; i < 4; i++) {
      act(() => nav().cycleFilter());
      seen.push(
        screen.getByRole("button", {
          pressed: true,
          name: /All|Memory|Gratitude|Accomplishment/,
        }).textContent!,
      );
    }
    expect(seen).toEqual([
      "💫 Memory",
      "🙏 Gratitude",
      "🏆 Accomplishment",
      "All",
    ]);

    act(() => nav().cycleFilter());
    rerenderWith({
      fieldVisibility: { ...DEFAULT_SETTINGS.fieldVisibility, memory: false },
    });
    expect(screen.getByRole("button", { name: "All" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
    act(() => nav().cycleFilter());
    expect(
      screen.getByRole("button", { name: "🙏 Gratitude" }),
    ).toHaveAttribute("aria-pressed", "true");

    // Hiding the active filter's field makes the filter "all" for good:
    // showing the field again does not bring the old filter back.
    rerenderWith({
      fieldVisibility: {
        ...DEFAULT_SETTINGS.fieldVisibility,
        gratitude: false,
      },
    });
    rerenderWith({ fieldVisibility: DEFAULT_SETTINGS.fieldVisibility });
    expect(screen.getByRole("button", { name: "All" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
  });

  it("shows filtered content, fetching only the matching days one at a time", async () => {
    const long = "x".repeat(51);
    store.entries.set("2025-03-03", { memory: long });
    store.entries.set("2025-03-04", { memory: "y".repeat(50) });
    store.entries.set("2025-03-05", { accomplishments: ["one", "two, three"] });
    const { nav } = await renderCalendar();
    const before = calls("entries_get_by_date").length;
    act(() => nav().cycleFilter());
    await tick(0);
    expect(
      calls("entries_get_by_date")
        .slice(before)
        .map((a) => a.date),
    ).toEqual(["2025-03-03", "2025-03-04"]);
    expect(cell("2025-03-03")).toHaveTextContent(`${"x".repeat(50)}...`);
    expect(cell("2025-03-04")).toHaveTextContent("y".repeat(50));
    expect(cell("2025-03-04")).not.toHaveTextContent("...");

    act(() => nav().cycleFilter());
    act(() => nav().cycleFilter());
    await tick(0);
    const accomplishments = cell("2025-03-05");
    expect(accomplishments).toHaveTextContent("one");
    expect(accomplishments).toHaveTextContent("two");
    expect(accomplishments).not.toHaveTextContent("three");
    expect(accomplishments).toHaveTextContent("+1 more");
  });

  it("a reload after a save skips a filtered day that fails and keeps the rest", async () => {
    store.entries.set("2025-03-03", { memory: "third" });
    store.entries.set("2025-03-04", { memory: "fourth" });
    const { nav } = await renderCalendar();
    act(() => nav().cycleFilter());
    await tick(0);
    expect(cell("2025-03-03")).toHaveTextContent("third");

    store.entries.set("2025-03-04", { memory: "fourth, changed" });
    store.fail(
      "entries_get_by_date",
      "disk error",
      (a) => a.date === "2025-03-03",
    );
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    fireEvent.change(journal(), { target: { value: "today's words" } });
    await tick(500);
    await tick(0);
    expect(cell("2025-03-04")).toHaveTextContent("fourth, changed");
    expect(cell("2025-03-03")).not.toHaveTextContent("third");
    expect(error).toHaveBeenCalledWith(
      "[use-calendar] Failed to load entry for 2025-03-03:",
      expect.anything(),
    );
    error.mockRestore();
  });

  it("moves by weeks across a month, and null selects today", async () => {
    const { nav } = await renderCalendar();
    act(() => nav().setSelectedDate("2025-03-25"));
    await tick(0);
    let moving!: Promise<void>;
    act(() => void (moving = nav().navigateByWeeks("down")));
    await tick(100);
    await act(() => moving);
    await tick(0);
    expect(screen.getByRole("heading", { name: "April 2025" })).toBeVisible();
    expect(nav().selectedDate).toBe("2025-04-01");
    expect(
      screen.getByRole("heading", { name: "Tuesday, April 1, 2025" }),
    ).toBeVisible();
    act(() => nav().setSelectedDate(null));
    await tick(0);
    expect(nav().selectedDate).toBe(TODAY);
  });

  it("the editor and the todo card follow a day chosen by key, the day left saved first", async () => {
    store.entries.set("2025-03-04", { journal: "fourth" });
    store.todos.push(todo("2025-03-04", "old task"), todo(TODAY, "today's"));
    const { nav } = await renderCalendar();
    await click("2025-03-04");
    fireEvent.change(journal(), { target: { value: "fourth, edited" } });

    // T selects today (Escape: null does the same).
    act(() => nav().setSelectedDate(TODAY));
    await tick(0);
    expect(calls("entries_upsert")).toEqual([
      expect.objectContaining({
        date: "2025-03-04",
        journal: "fourth, edited",
      }),
    ]);
    expect(
      screen.getByRole("heading", { name: "Monday, March 10, 2025" }),
    ).toBeVisible();
    expect(screen.getByText("today's")).toBeVisible();
    expect(screen.queryByText("old task")).toBeNull();
    const input = screen.getByPlaceholderText("Add a todo...");
    fireEvent.change(input, { target: { value: "new" } });
    fireEvent.keyDown(input, { key: "Enter" });
    await tick(0);
    expect(calls("todos_create")).toEqual([{ date: TODAY, title: "new" }]);

    // A day whose save fails is not left: the selection stays with it.
    await click("2025-03-04");
    fireEvent.change(journal(), { target: { value: "unsaved" } });
    store.fail("entries_upsert", "database is locked");
    act(() => nav().setSelectedDate(null));
    await tick(0);
    expect(journal()).toHaveValue("unsaved");
    expect(cell("2025-03-04")).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByText("old task")).toBeVisible();
  });

  it("a day selected through the navigation shows its month; null shows today's", async () => {
    store.entries.set("2031-07-04", { memory: "fireworks" });
    const { nav } = await renderCalendar();
    act(() => nav().setSelectedDate("2031-07-04"));
    await tick(0);
    expect(screen.getByRole("heading", { name: "July 2031" })).toBeVisible();
    expect(cell("2031-07-04")).toHaveAttribute("aria-pressed", "true");
    expect(
      within(cell("2031-07-04")).getByTestId("memory-pill"),
    ).toBeInTheDocument();

    act(() => nav().navigateMonth("next"));
    act(() => nav().setSelectedDate(null));
    await tick(0);
    expect(screen.getByRole("heading", { name: "March 2025" })).toBeVisible();
    expect(cell(TODAY)).toHaveAttribute("aria-pressed", "true");
  });

  it("an edit asked for through an earlier render's navigation edits the day selected last", async () => {
    store.entries.set("2025-01-20", { journal: "winter" });
    const { nav } = await renderCalendar();
    const earlier = nav();
    act(() => {
      earlier.setSelectedDate("2025-01-20");
      earlier.onEditSelectedDate();
    });
    await tick(0);
    expect(screen.getByRole("heading", { name: "January 2025" })).toBeVisible();
    expect(
      screen.getByRole("heading", { name: "Monday, January 20, 2025" }),
    ).toBeVisible();
    expect(journal()).toHaveValue("winter");
    expect(cell("2025-01-20")).toHaveAttribute("aria-pressed", "true");
  });

  it("draws the month steps of one frame at once, and an overtaken month asks for no more days", async () => {
    for (const day of ["2025-03-03", "2025-03-04", "2025-03-05"]) {
      store.entries.set(day, { memory: `on ${day}` });
    }
    store.entries.set("2024-12-24", { memory: "eve" });
    const { nav } = await renderCalendar();
    store.bridge.delay("entries_get_by_date", 10);
    act(() => nav().cycleFilter());
    // Three steps, each its own event, as the repeats of a held key come.
    for (let i = 0; i < 3; i++) act(() => nav().navigateMonth("prev"));
    nextFrame();
    expect(
      screen.getByRole("heading", { name: "December 2024" }),
    ).toBeVisible();
    // December's summary takes over from March's day loads.
    await tick(0);
    await tick(100);
    expect(cell("2024-12-24")).toHaveTextContent("eve");
    expect(calls("calendar_get_month_summary")).toEqual([
      { month: "2025-03" },
      { month: "2024-12" },
    ]);
    expect(
      calls("entries_get_by_date")
        .map((a) => a.date)
        .filter((date) => String(date).startsWith("2025-03-0")),
    ).toEqual(["2025-03-03"]);
  });

  it("a reload answered after the month has moved on leaves the newer month's summary", async () => {
    store.entries.set("2025-02-14", { memory: "valentine" });
    const { nav } = await renderCalendar();
    // The save's reload of March answers after February's own summary.
    store.bridge.delay("calendar_get_month_summary", 100);
    fireEvent.change(journal(), { target: { value: "today's words" } });
    await tick(500);
    await tick(0);
    expect(calls("calendar_get_month_summary")).toHaveLength(2);
    store.bridge.delay("calendar_get_month_summary", 10);
    act(() => nav().navigateMonth("prev"));
    nextFrame();
    await tick(200);
    expect(
      screen.getByRole("heading", { name: "February 2025" }),
    ).toBeVisible();
    expect(
      within(cell("2025-02-14")).getByTestId("memory-pill"),
    ).toBeInTheDocument();
  });

  it("shows a month seen before from the cache, then the fresh summary", async () => {
    store.entries.set("2025-03-03", { memory: "m" });
    const { nav } = await renderCalendar();
    act(() => nav().navigateMonth("next"));
    nextFrame();
    await tick(0);
    store.entries.set("2025-03-04", { memory: "new" });
    act(() => nav().navigateMonth("prev"));
    nextFrame();
    expect(
      within(cell("2025-03-03")).getByTestId("memory-pill"),
    ).toBeInTheDocument();
    expect(within(cell("2025-03-04")).queryByTestId("memory-pill")).toBeNull();
    await tick(0);
    expect(
      within(cell("2025-03-04")).getByTestId("memory-pill"),
    ).toBeInTheDocument();
  });
});

describe("CalendarView after a sync", () => {
  it("takes in other devices' changes: the editor, its todos, the month's dots and an open zen writer", async () => {
    store.entries.set("2025-03-04", { memory: "m", journal: "Hike." });
    const { zenText } = await renderCalendar();
    await click("2025-03-04");
    fireEvent.focus(journal());
    expect(zenText()).toBe("Hike.");

    store.entries.set("2025-03-04", {
      memory: "from the phone",
      journal: "Hike.\n\n---\n\nLake.",
    });
    store.todos.push(todo("2025-03-04", "pack"));
    store.entries.set("2025-03-06", { gratitudes: ["rain"] });
    act(() => announceJournalImport());
    await tick(0);
    expect(screen.getByRole("textbox", { name: "Memory" })).toHaveValue(
      "from the phone",
    );
    expect(journal()).toHaveValue("Hike.\n\n---\n\nLake.");
    expect(zenText()).toBe("Hike.\n\n---\n\nLake.");
    expect(screen.getByText("pack")).toBeVisible();
    expect(
      within(cell("2025-03-06")).getByTestId("gratitude-pill"),
    ).toBeInTheDocument();
    await tick(2000);
    expect(calls("entries_upsert")).toEqual([]);
  });
});

describe("CalendarView todos", () => {
  it("shows the card for today and future days, and for past days only with todos", async () => {
    store.todos.push(todo("2025-03-03", "old task"));
    await renderCalendar();
    expect(screen.getByPlaceholderText("Add a todo...")).toBeVisible();
    await click("2025-03-04");
    expect(screen.queryByPlaceholderText("Add a todo...")).toBeNull();
    await click("2025-03-03");
    expect(screen.getByText("old task")).toBeVisible();
    expect(screen.getByText("0/1 completed")).toBeVisible();
    await click("2025-03-20");
    expect(screen.getByPlaceholderText("Add a todo...")).toBeVisible();
  });

  it("adds a todo, and moving one to tomorrow takes it off the card", async () => {
    await renderCalendar();
    const input = screen.getByPlaceholderText("Add a todo...");
    fireEvent.change(input, { target: { value: "  water plants " } });
    fireEvent.keyDown(input, { key: "Enter" });
    await tick(0);
    expect(calls("todos_create")).toEqual([
      { date: TODAY, title: "water plants" },
    ]);
    expect(screen.getByText("water plants")).toBeVisible();

    fireEvent.click(
      screen.getByRole("button", { name: "Actions for water plants" }),
    );
    await tick(0);
    fireEvent.click(screen.getByRole("button", { name: "Set for tomorrow" }));
    await tick(0);
    expect(calls("todos_update").at(-1)).toEqual({
      id: expect.any(String),
      date: "2025-03-11",
    });
    expect(screen.queryByText("water plants")).toBeNull();
    expect(toast).toHaveBeenLastCalledWith({
      title: "Todo moved",
      description: '"water plants" has been moved to tomorrow',
    });
  });
});
