import { useRef, useState } from "react";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installEditHistory } from "@/lib/editHistory";
import { announceJournalImport } from "@/lib/journalImports";
import { toast } from "@/lib/toast";
import { SettingsProvider } from "@/shared/settings/SettingsProvider";
import { storeSettings } from "@/test/settingsHarness";
import { fakeTimersPerTest, tick } from "@/test/clock";
import {
  type JournalStore,
  installJournalStore,
  todo,
} from "@/test/journalStore";
import type { ShortFields } from "@/shared/ai/actions";
import { type ZenWriterProps, ZenWriter } from "./ZenWriter";
import { backspace, typeText } from "@/test/typing";
import { formatTimeStamp, wordCount } from "./zenText";

vi.mock("@/lib/toast", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/lib/toast")>()),
  toast: vi.fn(),
}));

const TODAY = "2025-03-10";
const TOMORROW = "2025-03-11";

let store: JournalStore;

fakeTimersPerTest(new Date(2025, 2, 10, 15, 7));

let uninstallHistory: () => void;

beforeEach(() => {
  vi.mocked(toast).mockClear();
  store = installJournalStore();
  uninstallHistory = installEditHistory();
});

afterEach(() => uninstallHistory());

/** Holds the text and font size the way the App does. */
function Host({
  initial = "",
  ...props
}: Partial<ZenWriterProps> & { initial?: string }) {
  const [text, setText] = useState(initial);
  const [fontSize, setFontSize] = useState(18);
  const textAreaRef = useRef<HTMLTextAreaElement>(null);
  return (
    <ZenWriter
      value={text}
      onChange={setText}
      onExit={() => {}}
      fontSize={fontSize}
      setFontSize={setFontSize}
      onShowTodoModal={() => {}}
      todoRefreshTrigger={0}
      textAreaRef={textAreaRef}
      {...props}
    />
  );
}

async function renderWriter(
  props: Partial<ZenWriterProps> & { initial?: string } = {},
) {
  const view = render(
    <SettingsProvider>
      <Host {...props} />
    </SettingsProvider>,
  );
  await tick(0);
  return view;
}

const area = () =>
  screen.getByRole<HTMLTextAreaElement>("textbox", { name: "Journal" });
const type = (value: string) => fireEvent.change(area(), { target: { value } });
const key = (init: Parameters<typeof fireEvent.keyDown>[1]) =>
  fireEvent.keyDown(area(), init);

function enableAi(answer: (prompt: string) => string) {
  storeSettings({ ai: { enabled: true, hasSavedKey: true } });
  store.bridge.handle("ai_key_status", () => ({
    success: true,
    data: { hasKey: true },
  }));
  store.bridge.handle("ai_execute_prompt", ({ prompt }) => ({
    success: true,
    data: { response: answer(prompt as string) },
  }));
}

const prompts = () =>
  store.bridge.calls
    .filter((c) => c.cmd === "ai_execute_prompt")
    .map((c) => c.args.prompt as string);

describe("zen writer text", () => {
  it("saves 100 ms after the last change, once", async () => {
    const onSave = vi.fn(async () => {});
    const onChange = vi.fn();
    const onExternalChange = vi.fn();
    await renderWriter({ onSave, onExternalChange, initial: "" });
    type("D");
    type("De");
    await tick(99);
    expect(onSave).not.toHaveBeenCalled();
    await tick(1);
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(onSave).toHaveBeenCalledWith("De");
    expect(onExternalChange).toHaveBeenLastCalledWith("De");
    await tick(500);
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(onChange).not.toHaveBeenCalled(); // the Host's own setter took it
  });

  it("a letter typed and deleted within the pause saves nothing", async () => {
    const onSave = vi.fn(async () => {});
    await renderWriter({ onSave });
    type("x");
    await tick(50);
    type("");
    await tick(500);
    expect(onSave).not.toHaveBeenCalled();
  });

  it("a failed autosave is only logged", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const onSave = vi.fn(async () => {
      throw new Error("disk full");
    });
    await renderWriter({ onSave });
    type("a");
    await tick(100);
    expect(error).toHaveBeenCalledWith(
      "Zen mode auto-save failed:",
      expect.objectContaining({ message: "disk full" }),
    );
    expect(toast).not.toHaveBeenCalled();
    error.mockRestore();
  });

  it("Escape saves the text at once, then leaves", async () => {
    const order: string[] = [];
    const onSave = vi.fn(async (text: string) => {
      await Promise.resolve();
      order.push(`save ${text}`);
    });
    const onExit = vi.fn(() => order.push("exit"));
    await renderWriter({ onSave, onExit, initial: "Morning" });
    type("Morning walk");
    key({ key: "Escape" });
    await tick(0);
    expect(order).toEqual(["save Morning walk", "exit"]);
    await tick(500);
    expect(onSave).toHaveBeenCalledTimes(1); // the pending timer was dropped
  });

  it("leaves even when the last save fails, and the close button does the same", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const onExit = vi.fn();
    await renderWriter({
      onExit,
      onSave: async () => {
        throw new Error("offline");
      },
    });
    fireEvent.click(screen.getByRole("button", { name: "Exit zen mode" }));
    await tick(0);
    expect(onExit).toHaveBeenCalledTimes(1);
    expect(error).toHaveBeenCalledWith(
      "Auto-save failed on zen mode exit:",
      expect.objectContaining({ message: "offline" }),
    );
    error.mockRestore();
  });

  it("Escape is left to a dialog open over the writer", async () => {
    const onExit = vi.fn();
    await renderWriter({ onExit });
    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    document.body.append(dialog);
    key({ key: "Escape" });
    await tick(0);
    expect(onExit).not.toHaveBeenCalled();
    dialog.remove();
  });

  it("Ctrl+Alt+T puts the time in place of the selection", async () => {
    await renderWriter({ initial: "Met Anna at noon" });
    area().setSelectionRange(12, 16); // "noon"
    expect(key({ key: "t", code: "KeyT", ctrlKey: true, altKey: true })).toBe(
      false,
    );
    expect(area()).toHaveValue("Met Anna at 3:07 pm ");
    expect(area().selectionStart).toBe(20);
    expect(area().selectionEnd).toBe(20);
    expect(document.activeElement).toBe(area());
  });

  it("Tab writes four blanks instead of leaving the text", async () => {
    await renderWriter({ initial: "ab" });
    area().setSelectionRange(1, 1);
    expect(key({ key: "Tab" })).toBe(false);
    expect(area()).toHaveValue("a    b");
    expect(area().selectionStart).toBe(5);
  });

  it("counts words and sets the font size", async () => {
    const setFontSize = vi.fn();
    await renderWriter({ initial: "  ", setFontSize });
    expect(screen.getByText("0 words")).toBeInTheDocument();
    type("one  two\nthree ");
    expect(screen.getByText("3 words")).toBeInTheDocument();
    fireEvent.change(screen.getByRole("slider", { name: "Font size" }), {
      target: { value: "24" },
    });
    expect(setFontSize).toHaveBeenCalledWith(24);
    expect(area().style.fontSize).toBe("18px");
  });

  it("Ctrl+Shift+Enter asks for the quick todo dialog", async () => {
    const onShowTodoModal = vi.fn();
    await renderWriter({ onShowTodoModal });
    expect(key({ key: "Enter", ctrlKey: true, shiftKey: true })).toBe(false);
    expect(onShowTodoModal).toHaveBeenCalledTimes(1);
  });
});

describe("time stamps and word counts", () => {
  it.each([
    [0, 5, "12:05 am"],
    [9, 30, "9:30 am"],
    [12, 0, "12:00 pm"],
    [15, 7, "3:07 pm"],
    [23, 59, "11:59 pm"],
  ])("%i:%i is %s", (hours, minutes, text) => {
    expect(formatTimeStamp(new Date(2025, 0, 1, hours, minutes))).toBe(text);
  });

  it.each([
    ["", 0],
    [" \n\t ", 0],
    ["one", 1],
    ["one  two\nthree", 3],
  ])("%j has %i words", (text, count) => {
    expect(wordCount(text)).toBe(count);
  });
});

describe("zen writer AI", () => {
  /** The other fields of the day, as the view under the writer holds them. */
  function dayFields(initial: ShortFields) {
    let fields = { ...initial };
    const onAutofillFields = vi.fn((changes: Partial<ShortFields>) => {
      fields = { ...fields, ...changes };
    });
    return {
      onAutofillFields,
      getFieldValues: () => fields,
      now: () => fields,
    };
  }

  it("autofill fills only the fields blank when the answer comes, and Ctrl+Z empties them again", async () => {
    enableAi(() =>
      JSON.stringify({
        gratitude: "The sun",
        memory: "A run",
        accomplishments: "Ran\nRead",
      }),
    );
    const day = dayFields({
      gratitude: "",
      memory: "   ",
      accomplishments: "",
    });
    await renderWriter({ initial: "Ran and read in the sun", ...day });
    // Typed into the view while the answer was on its way.
    day.onAutofillFields({ accomplishments: "Mine" });
    day.onAutofillFields.mockClear();
    key({ key: "$", code: "Digit4", ctrlKey: true, shiftKey: true });
    await tick(0);
    expect(prompts()[0]).toContain(
      "3. Accomplishments: A list of things accomplished, one per line.",
    );
    expect(prompts()[0]).toContain("\nRan and read in the sun\n");
    expect(day.onAutofillFields).toHaveBeenCalledExactlyOnceWith({
      gratitude: "The sun",
      memory: "A run",
    });
    expect(day.now().accomplishments).toBe("Mine");
    expect(toast).toHaveBeenLastCalledWith({
      title: "Fields Autofilled",
      description: "Filled: Gratitude, Memory. Existing content was preserved.",
    });

    expect(key({ key: "z", ctrlKey: true })).toBe(false);
    expect(day.now()).toEqual({
      gratitude: "",
      memory: "   ",
      accomplishments: "Mine",
    });
    expect(toast).toHaveBeenLastCalledWith({
      title: "Undo",
      description: "Reverted autofill changes",
    });
    // Nothing is left to take back, and the web view's own undo is kept out.
    expect(key({ key: "z", ctrlKey: true })).toBe(false);
    expect(day.onAutofillFields).toHaveBeenCalledTimes(2);
  });

  it("an answer for fields all written says so, and leaves nothing to undo", async () => {
    enableAi(() =>
      JSON.stringify({
        gratitude: "Sun",
        memory: " ",
        accomplishments: ["Ran"],
      }),
    );
    const day = dayFields({
      gratitude: "Tea",
      memory: "",
      accomplishments: "",
    });
    await renderWriter({ initial: "Ran", ...day });
    key({ key: "$", code: "Digit4", ctrlKey: true, shiftKey: true });
    await tick(0);
    expect(day.onAutofillFields).not.toHaveBeenCalled();
    expect(toast).toHaveBeenLastCalledWith({
      title: "No Changes Made",
      description:
        "All fields already have content. Clear fields first if you want to autofill them.",
    });
    key({ key: "z", ctrlKey: true });
    expect(day.onAutofillFields).not.toHaveBeenCalled();
  });

  it("typing after a preset is undone first, then the preset; no typed text is lost", async () => {
    enableAi(() => "It rained.");
    await renderWriter({ initial: "" });
    typeText(area(), "harbour");
    backspace(area(), 7);
    typeText(area(), "it rain");
    key({ key: "!", code: "Digit1", ctrlKey: true, shiftKey: true });
    await tick(0);
    expect(area()).toHaveValue("It rained.");
    typeText(area(), " Then sun.");

    key({ key: "z", ctrlKey: true });
    expect(area()).toHaveValue("It rained.");
    key({ key: "z", ctrlKey: true });
    expect(area()).toHaveValue("it rain");
    expect(toast).toHaveBeenLastCalledWith({
      title: "Undo",
      description: "Reversed: Improve Language",
    });
    // The text the preset had replaced is the program's: what was typed
    // before it is not spliced back in.
    expect(key({ key: "z", ctrlKey: true })).toBe(false);
    expect(area()).toHaveValue("it rain");
    // Typing undone can be redone.
    typeText(area(), "s");
    key({ key: "z", ctrlKey: true });
    key({ key: "y", ctrlKey: true });
    expect(area()).toHaveValue("it rains");
  });

  it("a preset puts the caret at the end of its text; a failure moves nothing", async () => {
    let answer: () => unknown = () => ({
      success: true,
      data: { response: "One.\nTwo." },
    });
    enableAi(() => "");
    store.bridge.handle("ai_execute_prompt", () => answer());
    await renderWriter({ initial: "one two" });
    area().setSelectionRange(0, 0);
    key({ key: "!", code: "Digit1", ctrlKey: true, shiftKey: true });
    await tick(0);
    expect(area()).toHaveValue("One.\nTwo.");
    expect(document.activeElement).toBe(area());
    expect(area().selectionStart).toBe("One.\nTwo.".length);

    answer = () => ({ success: false, error: "Network error: down" });
    area().setSelectionRange(1, 1);
    key({ key: "!", code: "Digit1", ctrlKey: true, shiftKey: true });
    await tick(0);
    expect(toast).toHaveBeenLastCalledWith({
      title: "AI Error",
      description: "Network error: down",
      variant: "destructive",
    });
    expect(area()).toHaveValue("One.\nTwo.");
    expect(area().selectionStart).toBe(1);
    // The failure left nothing to undo but the first preset.
    key({ key: "z", ctrlKey: true });
    expect(area()).toHaveValue("one two");
  });

  it("without field getters an autofill records nothing to undo", async () => {
    enableAi(() => JSON.stringify({ memory: "Rain" }));
    const onAutofillFields = vi.fn();
    await renderWriter({ initial: "It rained", onAutofillFields });
    key({ key: "$", code: "Digit4", ctrlKey: true, shiftKey: true });
    await tick(0);
    expect(onAutofillFields).toHaveBeenCalledWith({ memory: "Rain" });
    key({ key: "z", ctrlKey: true });
    expect(onAutofillFields).toHaveBeenCalledTimes(1);
  });

  it("a preset's new text can be undone; an unchanged one records nothing", async () => {
    let answer = "It rained.";
    enableAi(() => answer);
    const onExternalChange = vi.fn();
    await renderWriter({ initial: "it rain", onExternalChange });

    key({ key: "!", code: "Digit1", ctrlKey: true, shiftKey: true });
    await tick(0);
    expect(area()).toHaveValue("It rained.");
    expect(onExternalChange).toHaveBeenLastCalledWith("It rained.");

    answer = "It rained.";
    key({ key: "!", code: "Digit1", ctrlKey: true, shiftKey: true });
    await tick(0);
    expect(prompts()).toHaveLength(2);

    expect(key({ key: "z", ctrlKey: true })).toBe(false);
    expect(area()).toHaveValue("it rain");
    expect(onExternalChange).toHaveBeenLastCalledWith("it rain");
    expect(toast).toHaveBeenLastCalledWith({
      title: "Undo",
      description: "Reversed: Improve Language",
    });
    vi.mocked(toast).mockClear();
    key({ key: "z", ctrlKey: true });
    expect(area()).toHaveValue("it rain");
    expect(toast).not.toHaveBeenCalled();
  });

  it("takes no text while a preset runs: the answer would replace it", async () => {
    enableAi(() => "");
    let release!: () => void;
    store.bridge.handle(
      "ai_execute_prompt",
      () =>
        new Promise((resolve) => {
          release = () => resolve({ success: true, data: { response: "B" } });
        }),
    );
    await renderWriter({ initial: "a" });
    key({ key: "!", code: "Digit1", ctrlKey: true, shiftKey: true });
    await tick(0);
    expect(area()).toHaveAttribute("readonly");
    key({ key: "Tab" });
    key({ key: "t", code: "KeyT", ctrlKey: true, altKey: true });
    expect(area()).toHaveValue("a");

    release();
    await tick(0);
    expect(area()).toHaveValue("B");
    expect(area()).not.toHaveAttribute("readonly");
    key({ key: "Tab" });
    expect(area()).toHaveValue("B    ");
  });

  it.each([
    ["a preset", { key: "!", code: "Digit1" }],
    ["an autofill", { key: "$", code: "Digit4" }],
  ])(
    "drops %s's answer once the writer is left: the view beneath is editable again",
    async (_case, digit) => {
      enableAi(() => "");
      let release!: () => void;
      store.bridge.handle(
        "ai_execute_prompt",
        () =>
          new Promise((resolve) => {
            release = () =>
              resolve({
                success: true,
                data: { response: JSON.stringify({ memory: "Late" }) },
              });
          }),
      );
      const onExternalChange = vi.fn();
      const onSave = vi.fn(async () => {});
      const onAutofillFields = vi.fn();
      const view = await renderWriter({
        initial: "typed",
        onExternalChange,
        onSave,
        onAutofillFields,
        getFieldValues: () => ({
          gratitude: "",
          memory: "",
          accomplishments: "",
        }),
      });
      key({ ...digit, ctrlKey: true, shiftKey: true });
      await tick(0);
      expect(prompts()).toHaveLength(1);
      view.unmount();
      vi.mocked(toast).mockClear();

      release();
      await tick(500);
      expect(onExternalChange).not.toHaveBeenCalled();
      expect(onSave).not.toHaveBeenCalled();
      expect(onAutofillFields).not.toHaveBeenCalled();
      expect(toast).toHaveBeenCalledExactlyOnceWith({
        title: "AI answer discarded",
        description: "The zen writer was closed before the answer arrived.",
      });
    },
  );

  it("an AI key runs once, in the writer, not also in the view beneath", async () => {
    enableAi(() => "Better.");
    const beneath = vi.fn();
    window.addEventListener("keydown", beneath);
    await renderWriter({ initial: "good" });
    key({ key: "@", code: "Digit2", ctrlKey: true, shiftKey: true });
    await tick(0);
    window.removeEventListener("keydown", beneath);
    expect(beneath).not.toHaveBeenCalled();
    expect(prompts()).toHaveLength(1);
    expect(area()).toHaveValue("good\n\n---\n\nBetter.");
  });

  it("AI keys and buttons do nothing without AI or with a blank text", async () => {
    enableAi(() => "x");
    await renderWriter({ initial: "  ", onAutofillFields: vi.fn() });
    fireEvent.focus(screen.getByRole("button", { name: "Show AI prompts" }));
    expect(
      screen.getByRole("button", { name: /Autofill other fields/ }),
    ).toBeDisabled();
    key({ key: "!", code: "Digit1", ctrlKey: true, shiftKey: true });
    await tick(0);
    expect(prompts()).toHaveLength(0);
  });

  it("shows no AI bar while AI is off", async () => {
    await renderWriter({ initial: "text" });
    expect(
      screen.queryByRole("button", { name: "Show AI prompts" }),
    ).toBeNull();
    expect(
      key({ key: "!", code: "Digit1", ctrlKey: true, shiftKey: true }),
    ).toBe(true);
  });
});

describe("zen writer todos", () => {
  beforeEach(() => {
    store.todos.push(
      todo(TODAY, "Call mum"),
      todo(TODAY, "Water plants", true),
      todo("2025-03-09", "Yesterday's"),
    );
  });

  const openMenu = (title: string) =>
    fireEvent.contextMenu(screen.getByText(title, { exact: false }));

  it("lists today's todos and refetches them when told", async () => {
    const view = await renderWriter();
    expect(screen.getByText("○ Call mum")).toBeInTheDocument();
    expect(screen.getByText("✓ Water plants")).toHaveClass("line-through");
    expect(screen.queryByText(/Yesterday's/)).toBeNull();

    store.todos.push(todo(TODAY, "New one"));
    view.rerender(
      <SettingsProvider>
        <Host todoRefreshTrigger={1} />
      </SettingsProvider>,
    );
    await tick(0);
    expect(screen.getByText("○ New one")).toBeInTheDocument();
  });

  it("opened on another day, names that day and lists its todos", async () => {
    store.todos.push(todo("2025-03-04", "Pack the tent"));
    await renderWriter({ day: "2025-03-04" });
    expect(screen.getByText("Tuesday, March 4, 2025")).toBeInTheDocument();
    expect(screen.getByText("○ Pack the tent")).toBeInTheDocument();
    expect(screen.queryByText(/Call mum/)).toBeNull();

    // A sync that brought another device's todo shows it too.
    store.todos.push(todo("2025-03-04", "Buy gas"));
    act(() => announceJournalImport());
    await tick(0);
    expect(screen.getByText("○ Buy gas")).toBeInTheDocument();
  });

  it("moves a todo to tomorrow", async () => {
    await renderWriter();
    openMenu("Call mum");
    fireEvent.click(screen.getByRole("button", { name: "Set for tomorrow" }));
    await tick(0);
    expect(store.todos.find((t) => t.title === "Call mum")!.date).toBe(
      TOMORROW,
    );
    expect(screen.queryByText(/Call mum/)).toBeNull();
    expect(toast).toHaveBeenCalledWith({
      title: "Todo moved",
      description: '"Call mum" has been moved to tomorrow',
    });
  });

  it("completes and reopens todos", async () => {
    await renderWriter();
    openMenu("Call mum");
    fireEvent.click(screen.getByRole("button", { name: "Mark complete" }));
    await tick(0);
    expect(screen.getByText("✓ Call mum")).toBeInTheDocument();
    expect(toast).toHaveBeenCalledWith({
      title: "Todo completed",
      description: '"Call mum" has been completed',
    });
    openMenu("Water plants");
    fireEvent.click(screen.getByRole("button", { name: "Mark incomplete" }));
    await tick(0);
    expect(screen.getByText("○ Water plants")).toBeInTheDocument();
    expect(toast).toHaveBeenLastCalledWith({
      title: "Todo marked incomplete",
      description: '"Water plants" has been marked incomplete',
    });
  });

  it("deletes a todo, and a failure keeps it with an error toast", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await renderWriter();
    store.fail("todos_delete", "locked");
    openMenu("Call mum");
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await tick(0);
    expect(screen.getByText("○ Call mum")).toBeInTheDocument();
    expect(toast).toHaveBeenLastCalledWith({
      title: "Error",
      description: "Failed to delete todo",
      variant: "destructive",
    });
    expect(error).toHaveBeenCalledWith(
      "Failed to delete todo:",
      expect.anything(),
    );

    store.heal("todos_delete");
    openMenu("Call mum");
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await tick(0);
    expect(screen.queryByText(/Call mum/)).toBeNull();
    expect(toast).toHaveBeenLastCalledWith({
      title: "Todo deleted",
      description: '"Call mum" has been deleted',
    });
    error.mockRestore();
  });
});
