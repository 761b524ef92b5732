import { createTodo, deleteTodo, updateTodo } from "@/lib/commands";
import { fromDateKey, toDateKey } from "@/lib/dates";
import { reportFailure } from "@/lib/errors";
import type { TodoItem } from "@/lib/records";
import { toast } from "@/lib/toast";

// The row actions a todo list offers, each with its toasts. Each resolves
// with whether it succeeded (and the stored todo where it changed one).

/** The local day key of the day after today. */
function tomorrowKey(): string {
  const day = new Date();
  day.setDate(day.getDate() + 1);
  return toDateKey(day);
}

/** Moves a todo to the given day; toasts "Todo moved" with `movedText`. */
export async function moveTodo(
  todo: TodoItem,
  date: string,
  movedText: string,
  failure: string,
): Promise<boolean> {
  try {
    await updateTodo(todo.id, undefined, undefined, date);
  } catch (error) {
    reportFailure(failure, error);
    return false;
  }
  toast({
    title: "Todo moved",
    description: `"${todo.title}" has been ${movedText}`,
  });
  return true;
}

export function moveTodoToTomorrow(todo: TodoItem): Promise<boolean> {
  return moveTodo(
    todo,
    tomorrowKey(),
    "moved to tomorrow",
    "Failed to move todo to tomorrow",
  );
}

export async function deleteTodoWithToast(todo: TodoItem): Promise<boolean> {
  try {
    await deleteTodo(todo.id);
  } catch (error) {
    reportFailure("Failed to delete todo", error);
    return false;
  }
  toast({
    title: "Todo deleted",
    description: `"${todo.title}" has been deleted`,
  });
  return true;
}

/** Adds a todo to a day; toasts either way. Resolves with the new todo, or null. */
export async function createTodoWithToast(
  date: string,
  title: string,
): Promise<TodoItem | null> {
  try {
    const todo = await createTodo(date, title);
    toast({
      title: "Todo created",
      description: `"${title}" added to ${fromDateKey(date).toLocaleDateString()}`,
    });
    return todo;
  } catch (error) {
    reportFailure(
      "Failed to create todo",
      error,
      "Failed to create todo. Please try again.",
    );
    return null;
  }
}
