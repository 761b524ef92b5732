import {
  act,
  fireEvent,
  render,
  renderHook,
  screen,
} from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { toDateKey } from "@/lib/dates";
import type { DayData } from "@/lib/records";
import { toast } from "@/lib/toast";
import { SettingsProvider } from "@/shared/settings/SettingsProvider";
import { DEFAULT_SETTINGS } from "@/shared/settings/settings";
import { fakeTimersPerTest, tick } from "@/test/clock";
import { type JournalStore, installJournalStore } from "@/test/journalStore";
import { withZenSession } from "@/test/zenSession";
import {
  CalendarEntryEditor,
  type CalendarEntryEditorProps,
} from "./CalendarEntryEditor";
import { ExpandableFieldCard } from "./ExpandableFieldCard";
import { useEntryEditing } from "./useEntryEditing";

vi.mock("@/lib/toast", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/toast")>()),
  toast: vi.fn(),
}));

const A = "2025-03-10";
const B = "2025-03-11";

function dayData(
  journal: string | null,
  memory: string | null = null,
): DayData {
  return {
    entry: {
      id: "e",
      date: A,
      gratitudes: [],
      memory,
      accomplishments: [],
      journal,
    },
    progress: [],
    todos: [],
  };
}

let store: JournalStore;

fakeTimersPerTest();

beforeEach(() => {
  vi.mocked(toast).mockClear();
  store = installJournalStore();
});

describe("useEntryEditing", () => {
  function editing(onDataChanged?: () => Promise<void>) {
    return renderHook(() => useEntryEditing(onDataChanged));
  }

  it("autosaves 500 ms after the last change, restarting on every change", async () => {
    const { result } = editing();
    act(() => result.current.startEditing(A, null));
    act(() => result.current.handleJournalChange("a"));
    await tick(400);
    act(() => result.current.handleJournalChange("ab"));
    await tick(499);
    expect(store.upserts()).toHaveLength(0);
    await tick(1);
    expect(store.upserts()).toEqual([
      {
        date: A,
        gratitudes: [],
        memory: null,
        accomplishments: [],
        journal: "ab",
      },
    ]);
  });

  it("leaving an unchanged day writes nothing; leaving a changed one writes at once", async () => {
    const onDataChanged = vi.fn(async () => {});
    const { result } = editing(onDataChanged);
    act(() => result.current.startEditing(A, dayData("stored")));
    await act(() => result.current.stopEditing());
    expect(store.upserts()).toHaveLength(0);
    expect(result.current.editingDate).toBeNull();

    act(() => result.current.startEditing(A, dayData("stored")));
    act(() => result.current.handleMemoryChange("  moment  "));
    await act(() => result.current.stopEditing());
    expect(store.upserts()).toEqual([
      {
        date: A,
        gratitudes: [],
        memory: "moment",
        accomplishments: [],
        journal: "stored",
      },
    ]);
    expect(onDataChanged).toHaveBeenCalledOnce();
    await tick(1000);
    expect(store.upserts()).toHaveLength(1);
  });

  it("a failed save on leaving keeps the day open with its text and says why", async () => {
    store.fail("entries_upsert", "database is locked");
    const { result } = editing();
    act(() => result.current.startEditing(A, null));
    act(() => result.current.handleJournalChange("unsaved"));
    await act(() =>
      expect(result.current.stopEditing()).rejects.toThrow(
        "database is locked",
      ),
    );
    expect(result.current.editingDate).toBe(A);
    expect(result.current.editJournal).toBe("unsaved");
    expect(toast).toHaveBeenCalledWith({
      title: "Error",
      description: "Failed to save entry: database is locked",
      variant: "destructive",
    });
  });

  it("switching days writes the pending text to the day it was typed for", async () => {
    const { result } = editing();
    act(() => result.current.startEditing(A, null));
    act(() => result.current.handleJournalChange("for A"));
    // Opened without stopping (a double click), before A's timer fired.
    act(() => result.current.startEditing(B, dayData("B stored")));
    await tick(0);
    expect(result.current.editJournal).toBe("B stored");
    await tick(1000);
    expect(store.upserts()).toEqual([
      expect.objectContaining({ date: A, journal: "for A" }),
    ]);
  });

  it("text handed back after a day switch reaches the day it came from", async () => {
    const { result } = editing();
    act(() => result.current.startEditing(A, dayData("A")));
    const writeBackToA = result.current.handleJournalChange;
    act(() => result.current.startEditing(B, dayData("B")));
    act(() => writeBackToA("A from zen"));
    expect(result.current.editJournal).toBe("B");
    await tick(500);
    expect(store.upserts()).toEqual([
      expect.objectContaining({ date: A, journal: "A from zen" }),
    ]);
  });

  it("a day whose load failed is read-only and never saved over", async () => {
    const { result } = editing();
    act(() => result.current.startEditing(A, null, { loadFailed: true }));
    expect(result.current.loadFailed).toBe(true);
    act(() => result.current.handleJournalChange("typed"));
    expect(result.current.editJournal).toBe("");
    await act(() => result.current.stopEditing());
    await tick(1000);
    expect(store.upserts()).toHaveLength(0);
  });

  it("writes pending changes when the editor goes away", async () => {
    const { result, unmount } = editing();
    act(() => result.current.startEditing(A, null));
    act(() => result.current.handleGratitudeChange("sun"));
    unmount();
    await tick(0);
    expect(store.upserts()).toEqual([
      expect.objectContaining({ date: A, gratitudes: ["sun"] }),
    ]);
  });
});

describe("CalendarEntryEditor", () => {
  function renderEditor(overrides: Partial<CalendarEntryEditorProps> = {}) {
    const noop = () => {};
    const props: CalendarEntryEditorProps = {
      editingDate: A,
      editGratitude: "",
      editMemory: "",
      editAccomplishments: "",
      editJournal: "",
      useMonochromeIcons: false,
      fieldVisibility: DEFAULT_SETTINGS.fieldVisibility,
      onGratitudeChange: noop,
      onMemoryChange: noop,
      onAccomplishmentsChange: noop,
      onJournalChange: noop,
      onGratitudeBlur: noop,
      onMemoryBlur: noop,
      onAccomplishmentsBlur: noop,
      handleAutosave: async () => {},
      ...overrides,
    };
    const tree = (p: CalendarEntryEditorProps) => {
      const zen = withZenSession(<CalendarEntryEditor {...p} />);
      return {
        zen,
        element: <SettingsProvider>{zen.element}</SettingsProvider>,
      };
    };
    const first = tree(props);
    const view = render(first.element);
    return {
      ...view,
      zenSource: () => first.zen.session().source,
      /** The same editor, drawn again with these props changed. */
      redraw: (changes: Partial<CalendarEntryEditorProps>) =>
        view.rerender(tree({ ...props, ...changes }).element),
    };
  }

  it("titles the day and shows field cards only up to today", () => {
    renderEditor();
    expect(
      screen.getByRole("heading", { name: "Monday, March 10, 2025" }),
    ).toBeVisible();
    expect(screen.getByText("Gratitude")).toBeVisible();

    const tomorrow = new Date();
    tomorrow.setDate(tomorrow.getDate() + 1);
    renderEditor({ editingDate: toDateKey(tomorrow) });
    expect(screen.getAllByText("Gratitude")).toHaveLength(1);
  });

  it("says so and stays read-only when the day could not be loaded", () => {
    const { zenSource } = renderEditor({ loadFailed: true });
    expect(screen.getByText(/could not be loaded/)).toBeVisible();
    const journal = document.getElementById("edit-journal")!;
    expect(journal).toHaveAttribute("readonly");
    fireEvent.focus(journal);
    expect(zenSource()).toBeNull();
  });

  it("opens the zen writer on the journal with the day's operations", () => {
    const onJournalChange = vi.fn();
    const { zenSource } = renderEditor({
      editJournal: "text",
      onJournalChange,
    });
    fireEvent.focus(document.getElementById("edit-journal")!);
    expect(zenSource()).toEqual({
      text: "text",
      day: A,
      setText: onJournalChange,
      save: expect.any(Function),
      fieldSetters: expect.objectContaining({
        gratitude: expect.any(Function),
      }),
      fieldGetters: expect.any(Function),
    });
  });

  describe("autofill", () => {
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

    const answer = (response: string) =>
      store.bridge.handle("ai_execute_prompt", () => ({
        success: true,
        data: { response },
      }));

    async function autofill(overrides: Partial<CalendarEntryEditorProps>) {
      const view = renderEditor({ editJournal: "A good day.", ...overrides });
      fireEvent.click(screen.getByRole("button", { name: "Autofill" }));
      await tick(0);
      return view;
    }

    /** An answer that waits for `release`. */
    function answerLater(response: string) {
      let release!: () => Promise<void>;
      store.bridge.handle(
        "ai_execute_prompt",
        () =>
          new Promise((resolve) => {
            release = () =>
              act(async () => resolve({ success: true, data: { response } }));
          }),
      );
      return () => release();
    }

    const ALL =
      '{"gratitude": "Sun", "memory": "Walk", "accomplishments": "a"}';

    it("keeps a field typed into while it waited, and its button waits too", async () => {
      const release = answerLater(ALL);
      const setters = {
        onGratitudeChange: vi.fn(),
        onMemoryChange: vi.fn(),
        onAccomplishmentsChange: vi.fn(),
      };
      const { redraw } = await autofill(setters);
      const button = screen.getByRole("button", { name: "Autofill" });
      expect(button).toBeDisabled();
      redraw({ ...setters, editJournal: "A good day.", editMemory: "Mine" });
      await release();
      expect(setters.onGratitudeChange).toHaveBeenCalledWith("Sun");
      expect(setters.onMemoryChange).not.toHaveBeenCalled();
      expect(setters.onAccomplishmentsChange).toHaveBeenCalledWith("a");
      expect(button).toBeEnabled();
    });

    it("writes a late answer to the day it was asked for, judged as that day was", async () => {
      const release = answerLater(ALL);
      const dayA = { onGratitudeChange: vi.fn(), onMemoryChange: vi.fn() };
      const { redraw } = await autofill(dayA);
      const dayB = { onGratitudeChange: vi.fn(), onMemoryChange: vi.fn() };
      redraw({ ...dayB, editingDate: B, editMemory: "B's memory" });
      await release();
      expect(dayA.onGratitudeChange).toHaveBeenCalledWith("Sun");
      expect(dayA.onMemoryChange).toHaveBeenCalledWith("Walk");
      expect(dayB.onGratitudeChange).not.toHaveBeenCalled();
      expect(dayB.onMemoryChange).not.toHaveBeenCalled();
    });

    it("fills only the blank fields from a fenced answer", async () => {
      answer(
        '```json\n{"gratitude": "Sun", "memory": "Walk", "accomplishments": "a, b"}\n```',
      );
      const onGratitudeChange = vi.fn();
      const onMemoryChange = vi.fn();
      const onAccomplishmentsChange = vi.fn();
      await autofill({
        editMemory: "kept",
        onGratitudeChange,
        onMemoryChange,
        onAccomplishmentsChange,
      });
      expect(onGratitudeChange).toHaveBeenCalledWith("Sun");
      expect(onMemoryChange).not.toHaveBeenCalled();
      expect(onAccomplishmentsChange).toHaveBeenCalledWith("a, b");
      expect(toast).toHaveBeenLastCalledWith({
        title: "Fields Autofilled",
        description:
          "Filled: Gratitude, Accomplishments. Existing content was preserved.",
      });
      const prompt = store.bridge.calls.find(
        (c) => c.cmd === "ai_execute_prompt",
      )!.args.prompt as string;
      expect(prompt.split("\n")[9]).toBe("A good day.");
    });

    it("changes nothing when every field holds text", async () => {
      answer('{"gratitude": "x", "memory": "y", "accomplishments": "z"}');
      await autofill({
        editGratitude: "g",
        editMemory: "m",
        editAccomplishments: "a",
      });
      expect(toast).toHaveBeenLastCalledWith(
        expect.objectContaining({ title: "No Changes Made" }),
      );
    });

    it("reports an answer that is not JSON", async () => {
      answer("Sorry, I can't.");
      await autofill({});
      expect(toast).toHaveBeenLastCalledWith(
        expect.objectContaining({
          title: "Autofill Error",
          variant: "destructive",
        }),
      );
      expect(vi.mocked(toast).mock.lastCall![0].description).toMatch(
        /JSON|Unexpected/,
      );
    });
  });
});

describe("ExpandableFieldCard", () => {
  function card(value: string, onBlur = vi.fn()) {
    render(
      <ExpandableFieldCard
        icon="🙏"
        label="Gratitude"
        value={value}
        placeholder="I'm grateful for..."
        onChange={() => {}}
        onBlur={onBlur}
      />,
    );
    return onBlur;
  }

  it("starts open with text and folded without", () => {
    card("sun");
    expect(screen.getByRole("textbox", { name: "Gratitude" })).toHaveValue(
      "sun",
    );
    expect(screen.getByLabelText("Gratitude filled")).toBeVisible();
  });

  it("opens on a click, takes the focus, and folds again when left blank", async () => {
    const onBlur = card("");
    expect(screen.queryByRole("textbox")).toBeNull();
    fireEvent.click(screen.getByText("Gratitude"));
    await tick(100);
    const box = screen.getByRole("textbox", { name: "Gratitude" });
    expect(box).toHaveFocus();
    fireEvent.blur(box);
    expect(onBlur).toHaveBeenCalledOnce();
    expect(screen.queryByRole("textbox")).toBeNull();
  });
});
