import { fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { toast } from "@/test/toast";
import { fakeTimersPerTest, tick } from "@/test/clock";
import {
  type JournalStore,
  installJournalStore,
  todo,
} from "@/test/journalStore";
import { QuickTodoDialog } from "./QuickTodoDialog";
import { UncompletedTodosDialog } from "./UncompletedTodosDialog";

const shown = (year: number, month: number, day: number) =>
  new Date(year, month - 1, day).toLocaleDateString();

let store: JournalStore;

fakeTimersPerTest(new Date(2025, 2, 10, 23, 30));

beforeEach(() => {
  store = installJournalStore();
});

describe("QuickTodoDialog", () => {
  function renderDialog(props: { date?: string } = {}) {
    const onOpenChange = vi.fn();
    const onTodoCreated = vi.fn();
    const view = render(
      <QuickTodoDialog
        open
        onOpenChange={onOpenChange}
        onTodoCreated={onTodoCreated}
        {...props}
      />,
    );
    const input = screen.getByPlaceholderText("What needs to be done?");
    return { ...view, onOpenChange, onTodoCreated, input };
  }

  it("adds a trimmed todo for today on Enter and closes", async () => {
    const { input, onOpenChange, onTodoCreated } = renderDialog();
    expect(
      screen.getByText(`Add a todo for ${shown(2025, 3, 10)}`),
    ).toBeVisible();
    expect(document.activeElement).toBe(input);
    fireEvent.change(input, { target: { value: "  Buy milk " } });
    fireEvent.keyDown(input, { key: "Enter" });
    // A second Enter while the first is running adds nothing more.
    fireEvent.keyDown(input, { key: "Enter" });
    await tick(0);
    expect(store.todos.map((t) => [t.date, t.title])).toEqual([
      ["2025-03-10", "Buy milk"],
    ]);
    expect(toast).toHaveBeenCalledWith({
      title: "Todo created",
      description: `"Buy milk" added to ${shown(2025, 3, 10)}`,
    });
    expect(onTodoCreated).toHaveBeenCalledWith(
      expect.objectContaining({ title: "Buy milk", completed: false }),
    );
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("takes the day it is given, and names that calendar day", async () => {
    const { input } = renderDialog({ date: "2025-12-31" });
    expect(
      screen.getByText(`Add a todo for ${shown(2025, 12, 31)}`),
    ).toBeVisible();
    fireEvent.change(input, { target: { value: "Party" } });
    fireEvent.click(screen.getByRole("button", { name: "Add Todo" }));
    await tick(0);
    expect(store.todos[0].date).toBe("2025-12-31");
  });

  it("blank text adds nothing; Shift+Enter adds nothing; Escape closes", async () => {
    const { input, onOpenChange } = renderDialog();
    expect(screen.getByRole("button", { name: "Add Todo" })).toBeDisabled();
    fireEvent.change(input, { target: { value: "   " } });
    fireEvent.keyDown(input, { key: "Enter" });
    fireEvent.change(input, { target: { value: "Later" } });
    fireEvent.keyDown(input, { key: "Enter", shiftKey: true });
    await tick(0);
    expect(store.todos).toEqual([]);
    fireEvent.keyDown(input, { key: "Escape" });
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("a failure keeps the dialog open with an error toast", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    store.fail("todos_create", "disk full");
    const { input, onOpenChange } = renderDialog();
    fireEvent.change(input, { target: { value: "Buy milk" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(screen.getByRole("button", { name: /Creating/ })).toBeDisabled();
    await tick(0);
    expect(onOpenChange).not.toHaveBeenCalled();
    expect(toast).toHaveBeenCalledWith({
      title: "Error",
      description: "Failed to create todo. Please try again.",
      variant: "destructive",
    });
    expect(error).toHaveBeenCalledWith(
      "Failed to create todo:",
      expect.anything(),
    );
    expect(input).toHaveValue("Buy milk");
    expect(input).toBeEnabled();
    error.mockRestore();
  });

  it("starts empty on every opening", () => {
    const { input, rerender } = renderDialog();
    fireEvent.change(input, { target: { value: "Half typed" } });
    rerender(<QuickTodoDialog open={false} onOpenChange={() => {}} />);
    rerender(<QuickTodoDialog open onOpenChange={() => {}} />);
    expect(screen.getByPlaceholderText("What needs to be done?")).toHaveValue(
      "",
    );
  });
});

describe("UncompletedTodosDialog", () => {
  beforeEach(() => {
    store.todos.push(
      todo("2025-03-01", "Old task"),
      todo("2025-03-05", "Done task", true),
      todo("2025-03-08", "Other task"),
    );
  });

  async function renderDialog() {
    const onOpenChange = vi.fn();
    const view = render(
      <UncompletedTodosDialog open onOpenChange={onOpenChange} />,
    );
    expect(screen.getByText("Loading todos...")).toBeVisible();
    await tick(0);
    return { ...view, onOpenChange };
  }

  it("lists every uncompleted todo with its creation day", async () => {
    await renderDialog();
    expect(screen.getByText("Old task")).toBeVisible();
    expect(screen.getByText("Other task")).toBeVisible();
    expect(screen.queryByText("Done task")).toBeNull();
    expect(
      screen.getAllByText(
        `Created ${new Date("2025-01-01T00:00:00Z").toLocaleDateString()}`,
      ),
    ).toHaveLength(2);
  });

  it("completing a todo or setting it for today takes it off the list", async () => {
    await renderDialog();
    fireEvent.click(screen.getByRole("button", { name: "Complete Old task" }));
    await tick(0);
    expect(screen.queryByText("Old task")).toBeNull();
    expect(store.todos.find((t) => t.title === "Old task")!.completed).toBe(1);
    expect(toast).toHaveBeenLastCalledWith({
      title: "Todo completed",
      description: '"Old task" has been marked as complete',
    });

    fireEvent.click(screen.getByRole("button", { name: "Set for Today" }));
    await tick(0);
    const moved = store.todos.find((t) => t.title === "Other task")!;
    expect([moved.date, moved.completed]).toEqual(["2025-03-10", 0]);
    expect(toast).toHaveBeenLastCalledWith({
      title: "Todo moved",
      description: '"Other task" has been set for today',
    });
    expect(screen.getByText("All caught up!")).toBeVisible();
    expect(screen.getByText("You have no uncompleted todos.")).toBeVisible();
  });

  it("failures keep the row and say so", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await renderDialog();
    store.fail("todos_update", "locked");
    fireEvent.click(screen.getByRole("button", { name: "Complete Old task" }));
    await tick(0);
    expect(toast).toHaveBeenLastCalledWith({
      title: "Error",
      description: "Failed to complete todo",
      variant: "destructive",
    });
    fireEvent.click(
      screen.getAllByRole("button", { name: "Set for Today" })[0],
    );
    await tick(0);
    expect(toast).toHaveBeenLastCalledWith({
      title: "Error",
      description: "Failed to move todo to today",
      variant: "destructive",
    });
    expect(screen.getByText("Old task")).toBeVisible();
    error.mockRestore();
  });

  it("a failed load says so; Escape closes", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    store.fail("todos_get_all_uncompleted", "locked");
    const { onOpenChange } = await renderDialog();
    expect(error).toHaveBeenCalledWith(
      "Failed to load todos:",
      expect.anything(),
    );
    expect(toast).toHaveBeenCalledWith({
      title: "Error",
      description: "Failed to load todos",
      variant: "destructive",
    });
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onOpenChange).toHaveBeenCalledWith(false);
    error.mockRestore();
  });
});
