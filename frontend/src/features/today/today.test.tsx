import { act, createRef } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installEditHistory } from "@/lib/editHistory";
import { announceJournalImport } from "@/lib/journalImports";
import { toast } from "@/lib/toast";
import { SettingsProvider } from "@/shared/settings/SettingsProvider";
import { DEFAULT_SETTINGS } from "@/shared/settings/settings";
import { fakeTimersPerTest, tick } from "@/test/clock";
import { type JournalStore, installJournalStore } from "@/test/journalStore";
import { typeText } from "@/test/typing";
import { withZenSession } from "@/test/zenSession";
import { DAILY_QUOTES } from "./quotes";
import {
  TodayView,
  type TodayViewHandle,
  type TodayViewProps,
} from "./TodayView";

vi.mock("@/lib/toast", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/toast")>()),
  toast: vi.fn(),
}));

const DAY = "2025-03-10";
const NEXT = "2025-03-11";
const field = (name: string) => screen.getByRole("textbox", { name });
const type = (name: string, value: string) =>
  fireEvent.change(field(name), { target: { value } });

let store: JournalStore;

fakeTimersPerTest(new Date(2025, 2, 10, 12, 0));

beforeEach(() => {
  vi.mocked(toast).mockClear();
  store = installJournalStore();
});

async function renderToday(props: Partial<TodayViewProps> = {}) {
  const ref = createRef<TodayViewHandle>();
  const zen = withZenSession(
    <TodayView settings={DEFAULT_SETTINGS} ref={ref} {...props} />,
  );
  const view = render(<SettingsProvider>{zen.element}</SettingsProvider>);
  await tick(0);
  return {
    ref,
    zenSource: () => zen.session().source,
    zenText: () => zen.session().text,
    ...view,
  };
}

describe("TodayView saving", () => {
  it("shows the day and its saying, and loads the stored entry", async () => {
    store.entries.set(DAY, {
      gratitudes: ["sun", "rain"],
      journal: "Dear diary",
      accomplishments: ["a", "b"],
    });
    await renderToday();
    expect(
      screen.getByRole("heading", { name: "Monday, March 10, 2025" }),
    ).toBeVisible();
    expect(screen.getByText(DAILY_QUOTES[69 % 101])).toBeVisible();
    expect(field("Gratitude")).toHaveValue("sun");
    expect(field("Accomplishments")).toHaveValue("a\nb");
    expect(document.getElementById("journal-editor")).toHaveValue("Dear diary");
  });

  it("saves once, 2 s after the last of several quick changes, as typed", async () => {
    const onEntryChange = vi.fn();
    await renderToday({ onEntryChange });
    type("Gratitude", "s");
    await tick(1000);
    type("Gratitude", "  ");
    await tick(1999);
    expect(store.upserts()).toHaveLength(0);
    await tick(1);
    expect(store.upserts()).toEqual([
      {
        date: DAY,
        gratitudes: ["  "],
        memory: null,
        accomplishments: [],
        journal: null,
      },
    ]);
    expect(onEntryChange).toHaveBeenCalledOnce();
    expect(screen.getByRole("status")).toHaveTextContent("Saved");
  });

  it("writes text typed before midnight to the day it was typed for", async () => {
    vi.setSystemTime(new Date(2025, 2, 10, 23, 59, 59));
    await renderToday();
    type("Memory", "late night");
    // Midnight passes; the window gets the focus before the autosave fired.
    vi.setSystemTime(new Date(2025, 2, 11, 0, 0, 1));
    act(() => void window.dispatchEvent(new Event("focus")));
    await tick(0);
    expect(
      screen.getByRole("heading", { name: "Tuesday, March 11, 2025" }),
    ).toBeVisible();
    expect(field("Memory")).toHaveValue("");
    await tick(5000);
    expect(store.upserts()).toEqual([
      expect.objectContaining({ date: DAY, memory: "late night" }),
    ]);
    type("Memory", "morning");
    await tick(2000);
    expect(store.upserts().at(-1)).toMatchObject({
      date: NEXT,
      memory: "morning",
    });
  });

  it("an autosave firing after midnight, before the day check, still goes to the old day", async () => {
    vi.setSystemTime(new Date(2025, 2, 10, 23, 59, 59));
    await renderToday();
    type("Memory", "just in time");
    await tick(2000);
    expect(store.upserts()).toEqual([
      expect.objectContaining({ date: DAY, memory: "just in time" }),
    ]);
  });

  it("checks for a new day every 10 minutes", async () => {
    vi.setSystemTime(new Date(2025, 2, 10, 23, 55));
    await renderToday();
    await tick(600_000);
    expect(
      screen.getByRole("heading", { name: "Tuesday, March 11, 2025" }),
    ).toBeVisible();
    expect(
      store.bridge.calls
        .filter((c) => c.cmd === "entries_get_by_date")
        .map((c) => c.args.date),
    ).toEqual([DAY, NEXT]);
  });

  it("a day that failed to load stays read-only and is never saved over", async () => {
    store.fail("entries_get_by_date", "disk I/O error");
    const { ref } = await renderToday();
    expect(screen.getByText(/could not be loaded/)).toBeVisible();
    expect(field("Memory")).toHaveAttribute("readonly");
    type("Memory", "typed anyway");
    await act(() => ref.current!.save());
    await tick(5000);
    expect(store.upserts()).toHaveLength(0);

    store.heal("entries_get_by_date");
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    await tick(0);
    expect(field("Memory")).not.toHaveAttribute("readonly");
  });

  it("the manual save writes at once, and reports a failure", async () => {
    const { ref } = await renderToday();
    await act(() => ref.current!.save());
    expect(store.upserts()).toHaveLength(1);

    store.fail("entries_upsert", "database is locked");
    await act(() => ref.current!.save());
    expect(toast).toHaveBeenCalledWith({
      title: "Error",
      description: "Failed to save entry: database is locked",
      variant: "destructive",
    });
    expect(screen.getByRole("status")).toHaveTextContent("Error");
  });

  it("leaving the view writes a pending change at once", async () => {
    const { unmount } = await renderToday();
    type("Accomplishments", "one\n\ntwo\n");
    unmount();
    await tick(0);
    expect(store.upserts()).toEqual([
      expect.objectContaining({ date: DAY, accomplishments: ["one", "two"] }),
    ]);
  });
});

describe("TodayView on quitting", () => {
  it("writes pending text at once and answers once the write has", async () => {
    await renderToday();
    fireEvent.change(document.getElementById("journal-editor")!, {
      target: { value: "typed just before quitting" },
    });
    type("Memory", "and this");
    let done = false;
    const flushed = window.__tavrinFlushSaves!().then((written) => {
      done = true;
      return written;
    });
    expect(done).toBe(false);
    // The shell's reply can carry only a value: true, everything was written.
    expect(await act(() => flushed)).toBe(true);
    expect(store.upserts()).toEqual([
      expect.objectContaining({
        date: DAY,
        memory: "and this",
        journal: "typed just before quitting",
      }),
    ]);
    // The autosave timer has nothing left to write.
    await tick(5000);
    expect(store.upserts()).toHaveLength(1);
  });

  it("answers when the write fails, and writes nothing once the view is gone", async () => {
    const { unmount } = await renderToday();
    type("Memory", "lost?");
    store.fail("entries_upsert", "database is locked");
    expect(await act(() => window.__tavrinFlushSaves!())).toBe(false);
    expect(store.upserts()).toHaveLength(1);
    store.heal("entries_upsert");
    unmount();
    expect(await act(() => window.__tavrinFlushSaves!())).toBe(true);
    // Leaving wrote the text; quitting afterwards writes nothing more.
    expect(store.upserts()).toEqual([
      expect.objectContaining({ memory: "lost?" }),
      expect.objectContaining({ memory: "lost?" }),
    ]);
  });
});

describe("TodayView zen writer", () => {
  it("opens the zen writer on the loaded journal when asked to at mount", async () => {
    store.entries.set(DAY, { journal: "loaded text" });
    const onZenMountHandled = vi.fn();
    const { zenSource } = await renderToday({
      shouldEnterZenOnMount: true,
      onZenMountHandled,
    });
    await tick(199);
    expect(zenSource()).toBeNull();
    await tick(1);
    expect(zenSource()).toEqual({
      text: "loaded text",
      day: DAY,
      setText: expect.any(Function),
      save: expect.any(Function),
      fieldSetters: expect.any(Object),
      fieldGetters: expect.any(Function),
    });
    expect(onZenMountHandled).toHaveBeenCalledOnce();

    // The zen writer's save writes the given text under today's date.
    const { save, fieldGetters } = zenSource()!;
    await act(() => save!("edited in zen"));
    expect(store.upserts()).toEqual([
      expect.objectContaining({ date: DAY, journal: "edited in zen" }),
    ]);
    expect(fieldGetters!()).toEqual({
      gratitude: "",
      memory: "",
      accomplishments: "",
    });
  });
});

describe("TodayView after a sync", () => {
  it("takes in other devices' changes to the day, keeping what was typed", async () => {
    store.entries.set(DAY, {
      gratitudes: ["Tea"],
      memory: "old",
      journal: "Morning.",
    });
    const { ref, zenSource, zenText } = await renderToday();
    type("Gratitude", "Tea, typed");
    act(() => ref.current!.enterJournalZenMode());
    act(() => zenSource()!.setText("Morning. A walk."));

    store.entries.set(DAY, {
      gratitudes: ["Tea", "second from the phone"],
      memory: "from the laptop",
      journal: "Morning.\n\n---\n\nEvening.",
    });
    act(() => announceJournalImport());
    await tick(0);
    expect(field("Memory")).toHaveValue("from the laptop");
    expect(field("Gratitude")).toHaveValue("Tea, typed");
    const merged = "Morning. A walk.\n\n---\n\nEvening.";
    expect(document.getElementById("journal-editor")).toHaveValue(merged);
    expect(zenText()).toBe(merged);

    await tick(2000);
    expect(store.upserts()).toEqual([
      {
        date: DAY,
        gratitudes: ["Tea, typed", "second from the phone"],
        memory: "from the laptop",
        accomplishments: [],
        journal: merged,
      },
    ]);
  });
});

describe("TodayView AI", () => {
  // Each prompt waits until the test answers it, in the order they came.
  let answers: Array<(response: unknown) => void>;
  const answer = (response: string) =>
    act(() => answers.shift()!({ success: true, data: { response } }));

  function storeAi(ai: Record<string, unknown>, hasKey = true) {
    localStorage.setItem(
      "journaling-app-settings",
      JSON.stringify({ ai: { enabled: true, hasSavedKey: true, ...ai } }),
    );
    store.bridge.handle("ai_key_status", () => ({
      success: true,
      data: { hasKey },
    }));
  }

  beforeEach(() => {
    storeAi({});
    answers = [];
    store.bridge.handle(
      "ai_execute_prompt",
      () => new Promise((resolve) => answers.push(resolve)),
    );
  });

  const press = (code: string) =>
    act(
      () =>
        void fireEvent.keyDown(window, {
          code,
          key: "!",
          ctrlKey: true,
          shiftKey: true,
        }),
    );
  const journal = () =>
    document.getElementById("journal-editor") as HTMLTextAreaElement;
  const prompts = () =>
    store.bridge.calls.filter((c) => c.cmd === "ai_execute_prompt");
  const autofillButton = () =>
    screen.getByRole("button", { name: "Autofill other fields" });
  const spinner = () => screen.queryByLabelText("AI is working");

  it.each([
    ["Digit1", "ANSWER"],
    ["Digit2", "my day\n\n---\n\nANSWER"],
    ["Digit3", "ANSWER"],
  ])("%s applies its preset to the journal", async (code, result) => {
    store.entries.set(DAY, { journal: "my day" });
    await renderToday();
    await press(code);
    await answer("ANSWER");
    expect(journal()).toHaveValue(result);
    expect(prompts()[0].args).toEqual({
      prompt: expect.stringMatching(/^my day\n---\n/),
      provider: "gemini",
      model: "gemini-2.5-flash",
    });
    expect(toast).toHaveBeenLastCalledWith({
      title: "AI Processing Complete",
      description: expect.stringMatching(/^Applied: /),
    });
    await tick(2000);
    expect(store.upserts().at(-1)).toMatchObject({ journal: result });
  });

  it.each([
    ["AI is off", { enabled: false }, true, "my day"],
    ["the keychain holds no key", {}, false, "my day"],
    ["the journal is blank", {}, true, " \n "],
  ])(
    "no key or button does anything while %s",
    async (_c, ai, hasKey, text) => {
      storeAi(ai, hasKey);
      store.entries.set(DAY, { journal: text });
      await renderToday();
      for (const code of ["Digit1", "Digit2", "Digit3", "Digit4"]) {
        await press(code);
      }
      expect(prompts()).toHaveLength(0);
      expect(toast).not.toHaveBeenCalled();
      expect(screen.queryByRole("button", { name: /Autofill/ })).toBeNull();
    },
  );

  it("keeps the journal read-only under a spinner while a preset runs, and one runs at a time", async () => {
    store.entries.set(DAY, { journal: "my day" });
    const { zenSource } = await renderToday();
    await press("Digit1");
    expect(toast).toHaveBeenLastCalledWith({
      title: "Asking AI to work its magic...",
      description: "Improve Language",
    });
    expect(journal()).toHaveAttribute("readonly");
    expect(spinner()).toBeInTheDocument();
    // Neither the view nor a zen writer opened on it takes text meanwhile.
    fireEvent.focus(journal());
    expect(zenSource()).toBeNull();
    await press("Digit2");
    await press("Digit4");
    expect(prompts()).toHaveLength(1);

    await answer("My day.");
    expect(journal()).toHaveValue("My day.");
    expect(journal()).not.toHaveAttribute("readonly");
    expect(spinner()).toBeNull();
    await press("Digit2");
    expect(prompts()).toHaveLength(2);
  });

  it("a failed preset says why and leaves the journal as it was", async () => {
    store.entries.set(DAY, { journal: "my day" });
    await renderToday();
    await press("Digit1");
    await act(() =>
      answers.shift()!({
        success: false,
        code: "PROMPT_EXECUTION_ERROR",
        error:
          "Network error: API returned error 500 Internal Server Error: boom",
      }),
    );
    expect(toast).toHaveBeenLastCalledWith({
      title: "AI Error",
      description:
        "Network error: API returned error 500 Internal Server Error: boom",
      variant: "destructive",
    });
    expect(journal()).toHaveValue("my day");
    expect(journal()).not.toHaveAttribute("readonly");
    await tick(2000);
    expect(store.upserts()).toEqual([]);
  });

  it("an answer holding markup lands as text and runs nothing", async () => {
    store.entries.set(DAY, { journal: "my day" });
    await renderToday();
    await press("Digit1");
    const markup =
      '<img src="x" onerror="window.pwned = 1"><script>window.pwned = 2</script>**ok**';
    await answer(markup);
    expect(journal()).toHaveValue(markup);
    const preview = document.getElementById("journal-editor-preview")!;
    expect(preview.querySelector("script, [onerror]")).toBeNull();
    expect(preview.querySelector("strong")).toHaveTextContent("ok");
    expect(window).not.toHaveProperty("pwned");
  });

  it("autofill sets only the fields blank when it started and still blank at the answer", async () => {
    store.entries.set(DAY, {
      journal: "Ran, then read",
      accomplishments: ["Old"],
    });
    await renderToday();
    fireEvent.click(autofillButton());
    expect(toast).toHaveBeenNthCalledWith(1, {
      title: "Existing Content Detected",
      description:
        "Autofill will only fill empty fields. Existing content in gratitude, memory, or accomplishments will be preserved.",
    });
    expect(toast).toHaveBeenLastCalledWith({
      title: "Asking AI to work its magic...",
      description: "Analyzing your journal entry",
    });
    expect(autofillButton()).toBeDisabled();
    expect(prompts()[0].args.prompt).toContain(
      "3. Accomplishments: A comma-separated list",
    );
    type("Memory", "Typed meanwhile");
    type("Accomplishments", "");

    await answer(
      '```json\n{"gratitude": "Sun", "memory": "Run", "accomplishments": "Ran, Read"}\n```',
    );
    expect(field("Gratitude")).toHaveValue("Sun");
    expect(field("Memory")).toHaveValue("Typed meanwhile");
    expect(field("Accomplishments")).toHaveValue("");
    expect(toast).toHaveBeenLastCalledWith({
      title: "Fields Autofilled",
      description: "Filled: Gratitude. Existing content was preserved.",
    });
    expect(autofillButton()).toBeEnabled();
  });

  it("autofill of a filled entry still asks, then changes nothing", async () => {
    store.entries.set(DAY, {
      journal: "Ran",
      gratitudes: ["g"],
      memory: "m",
      accomplishments: ["a"],
    });
    await renderToday();
    await press("Digit4");
    await answer('{"gratitude": "x", "memory": "y", "accomplishments": ["z"]}');
    expect(prompts()).toHaveLength(1);
    expect(toast).toHaveBeenLastCalledWith({
      title: "No Changes Made",
      description:
        "All fields already have content. Clear fields first if you want to autofill them.",
    });
    expect(field("Memory")).toHaveValue("m");
  });

  it.each([
    ["a preset", "Digit1", "My day."],
    ["an autofill", "Digit4", '{"memory": "A day"}'],
  ])(
    "drops %s's answer that comes after the view is gone: the day may be edited elsewhere by then",
    async (_case, code, response) => {
      store.entries.set(DAY, { journal: "my day" });
      const { unmount } = await renderToday();
      await press(code);
      expect(prompts()).toHaveLength(1);
      unmount();
      vi.mocked(toast).mockClear();
      await answer(response);
      await tick(2000);
      expect(store.upserts()).toEqual([]);
      expect(toast).not.toHaveBeenCalled();
    },
  );

  describe("Ctrl+Z", () => {
    let uninstall: () => void;
    beforeEach(() => {
      uninstall = installEditHistory();
    });
    afterEach(() => uninstall());
    const undo = () =>
      act(
        () =>
          void fireEvent.keyDown(document.activeElement ?? window, {
            key: "z",
            ctrlKey: true,
          }),
      );

    it("takes back a preset and an autofill while their text stands, typing after them first", async () => {
      store.entries.set(DAY, { journal: "my day" });
      const { ref, zenSource } = await renderToday();
      await press("Digit1");
      await answer("MY DAY");
      await press("Digit4");
      await answer('{"gratitude": "Sun"}');
      typeText(field("Memory") as HTMLTextAreaElement, "walk");

      undo();
      expect(field("Memory")).toHaveValue("");
      undo();
      expect(field("Gratitude")).toHaveValue("");
      expect(toast).toHaveBeenLastCalledWith({
        title: "Undo",
        description: "Reverted autofill changes",
      });
      undo();
      expect(journal()).toHaveValue("my day");
      expect(toast).toHaveBeenLastCalledWith({
        title: "Undo",
        description: "Reversed: Improve Language",
      });
      // Back where it started: the day as stored is left as it was.
      await tick(2000);
      expect(store.entries.get(DAY)).toEqual({ journal: "my day" });
      expect(store.upserts()).toEqual([]);

      // Once the journal was written on, its preset is not taken back:
      // nothing typed is lost.
      await press("Digit1");
      await answer("MY DAY");
      act(() => ref.current!.enterJournalZenMode());
      act(() => zenSource()!.setText("MY DAY, and more"));
      vi.mocked(toast).mockClear();
      undo();
      expect(journal()).toHaveValue("MY DAY, and more");
      expect(toast).not.toHaveBeenCalled();
    });
  });

  it("the autofill button runs beside a preset, each writing its own field", async () => {
    store.entries.set(DAY, { journal: "my day" });
    await renderToday();
    await press("Digit1");
    fireEvent.click(autofillButton());
    expect(prompts()).toHaveLength(2);
    await answer("My day.");
    // The autofill still runs: its button waits, the keys too.
    expect(autofillButton()).toBeDisabled();
    expect(spinner()).toBeInTheDocument();
    await answer('{"memory": "A day"}');
    expect(journal()).toHaveValue("My day.");
    expect(field("Memory")).toHaveValue("A day");
    expect(spinner()).toBeNull();
  });
});

describe("DAILY_QUOTES", () => {
  it("holds 101 sayings, 100 distinct, the 33rd repeated as the 45th", () => {
    expect(DAILY_QUOTES).toHaveLength(101);
    expect(new Set(DAILY_QUOTES).size).toBe(100);
    expect(DAILY_QUOTES[32]).toBe(DAILY_QUOTES[44]);
    expect(DAILY_QUOTES[0]).toBe("Progress, not perfection.");
    expect(DAILY_QUOTES[100]).toBe(
      "Be stubborn about your goals and flexible about your methods.",
    );
    for (const saying of DAILY_QUOTES) {
      expect(saying.length).toBeGreaterThanOrEqual(24);
      expect(saying.length).toBeLessThanOrEqual(94);
    }
  });
});
