import { useEffect, useState } from "react";
import { getTodosByDate, updateTodo } from "@/lib/commands";
import { reportFailure } from "@/lib/errors";
import { onJournalImport } from "@/lib/journalImports";
import type { TodoItem } from "@/lib/records";
import { toast } from "@/lib/toast";
import {
  deleteTodoWithToast,
  moveTodoToTomorrow,
} from "@/shared/todos/todoActions";

/**
 * The todos of the day being written, under the zen writer, read again
 * whenever `refreshTrigger` changes or a sync brings other devices' changes,
 * with the actions of their menu.
 */
export function useZenTodos(day: string, refreshTrigger: number) {
  const [todos, setTodos] = useState<TodoItem[]>([]);
  const [imports, setImports] = useState(0);

  useEffect(() => onJournalImport(() => setImports((n) => n + 1)), []);

  useEffect(() => {
    let current = true;
    getTodosByDate(day).then(
      (list) => {
        if (current) setTodos(list);
      },
      (error: unknown) => console.error("Failed to fetch todos:", error),
    );
    return () => {
      current = false;
    };
  }, [day, refreshTrigger, imports]);

  const replace = (updated: TodoItem) =>
    setTodos((list) => list.map((t) => (t.id === updated.id ? updated : t)));
  const drop = (todo: TodoItem) =>
    setTodos((list) => list.filter((t) => t.id !== todo.id));

  const moveToTomorrow = async (todo: TodoItem) => {
    if (await moveTodoToTomorrow(todo)) drop(todo);
  };

  const remove = async (todo: TodoItem) => {
    if (await deleteTodoWithToast(todo)) drop(todo);
  };

  const toggle = async (todo: TodoItem) => {
    try {
      replace(await updateTodo(todo.id, undefined, !todo.completed));
      toast({
        title: todo.completed ? "Todo marked incomplete" : "Todo completed",
        description: `"${todo.title}" has been ${todo.completed ? "marked incomplete" : "completed"}`,
      });
    } catch (error) {
      reportFailure("Failed to update todo", error);
    }
  };

  return { todos, moveToTomorrow, remove, toggle };
}
