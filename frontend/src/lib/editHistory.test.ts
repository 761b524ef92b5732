import { fireEvent } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { backspace, typeText } from "@/test/typing";
import { addUndoScope, installEditHistory, nextEditMark } from "./editHistory";

let uninstall: () => void;

beforeEach(() => {
  uninstall = installEditHistory();
});

afterEach(() => {
  uninstall();
  document.body.innerHTML = "";
});

function field(tag: "textarea" | "input" = "textarea") {
  const element = document.createElement(tag);
  document.body.append(element);
  return element;
}

/** Puts a text in a field as the program does: no typing events. */
const programSets = (
  element: HTMLTextAreaElement | HTMLInputElement,
  text: string,
) => {
  element.value = text;
};

/** Presses Ctrl with a letter on the focused element; whether its default went ahead. */
const ctrl = (letter: string) =>
  fireEvent.keyDown(document.activeElement ?? document.body, {
    key: letter,
    ctrlKey: true,
  });

describe("a field's own history", () => {
  it("undoes a run of typing at once, and a deletion after it on its own; Ctrl+Y redoes", async () => {
    const box = field();
    typeText(box, "Walked by the river");
    backspace(box, 2);
    expect(ctrl("z")).toBe(false);
    expect(box.value).toBe("Walked by the river");
    expect(ctrl("z")).toBe(false);
    expect(box.value).toBe("");
    ctrl("z");
    expect(box.value).toBe("");
    ctrl("y");
    expect(box.value).toBe("Walked by the river");
    expect(box.selectionStart).toBe("Walked by the river".length);
    ctrl("y");
    expect(box.value).toBe("Walked by the riv");
  });

  it("acts on the focused field alone, never on typing in another", async () => {
    const hidden = field();
    const shown = field("input");
    typeText(hidden, "accomplished");
    typeText(shown, "zen");
    ctrl("z");
    ctrl("z");
    expect(shown.value).toBe("");
    expect(hidden.value).toBe("accomplished");
    // With nothing focused, nothing is undone, and the web view's undo is kept out.
    shown.blur();
    expect(ctrl("z")).toBe(false);
    expect(hidden.value).toBe("accomplished");
  });

  it("starts anew when the program puts a text in the field", async () => {
    const box = field();
    typeText(box, "harbour");
    backspace(box, 7);
    typeText(box, "sea");
    programSets(box, "Sea.");
    ctrl("z");
    expect(box.value).toBe("Sea.");
    typeText(box, " Echo");
    ctrl("z");
    expect(box.value).toBe("Sea.");
    ctrl("z");
    expect(box.value).toBe("Sea.");
  });

  it("new typing drops what could be redone; a read-only field is left alone", async () => {
    const box = field();
    typeText(box, "one");
    ctrl("z");
    typeText(box, "two");
    ctrl("y");
    expect(box.value).toBe("two");
    box.readOnly = true;
    ctrl("z");
    expect(box.value).toBe("two");
  });

  it("tells the page of an undone change as typing would", async () => {
    const box = field();
    typeText(box, "abc");
    const heard = vi.fn();
    box.addEventListener("input", () => heard(box.value));
    ctrl("z");
    expect(heard).toHaveBeenCalledWith("");
    // The change it announced is not itself taken for typing.
    ctrl("y");
    ctrl("z");
    expect(box.value).toBe("");
  });

  it("answers the web view's own undo and redo commands with the field's history", async () => {
    const other = field();
    const box = field();
    typeText(other, "elsewhere");
    typeText(box, "here");
    const undo = new InputEvent("beforeinput", {
      inputType: "historyUndo",
      bubbles: true,
      cancelable: true,
    });
    expect(box.dispatchEvent(undo)).toBe(false);
    expect(box.value).toBe("");
    expect(other.value).toBe("elsewhere");
  });
});

describe("AI changes beside typing", () => {
  function scope(layer: number, mark: () => number | null) {
    const undone = vi.fn();
    const remove = addUndoScope({
      layer,
      latest: () => {
        const m = mark();
        return m === null ? null : { mark: m, undo: undone };
      },
    });
    return { undone, remove };
  }

  it("Ctrl+Z takes back the newer of the focused field's typing and the AI's change", async () => {
    const box = field();
    typeText(box, "before");
    let ai: number | null = nextEditMark();
    const { undone, remove } = scope(0, () => ai);
    typeText(box, " after");
    ctrl("z");
    expect(box.value).toBe("before");
    expect(undone).not.toHaveBeenCalled();
    ctrl("z");
    expect(undone).toHaveBeenCalledOnce();
    expect(box.value).toBe("before");
    ai = null;
    ctrl("z");
    expect(box.value).toBe("");
    remove();
  });

  it("the highest layer answers, and an open dialog keeps AI undo out", () => {
    const view = scope(0, () => 5);
    const zen = scope(1, () => 1);
    const later = scope(0, () => 9);
    ctrl("z");
    expect(zen.undone).toHaveBeenCalledOnce();
    expect(view.undone).not.toHaveBeenCalled();
    expect(later.undone).not.toHaveBeenCalled();

    const dialog = document.createElement("div");
    dialog.setAttribute("role", "dialog");
    document.body.append(dialog);
    ctrl("z");
    expect(zen.undone).toHaveBeenCalledOnce();
    for (const s of [view, zen, later]) s.remove();
  });
});
