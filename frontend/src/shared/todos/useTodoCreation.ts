import { useCallback, useRef, useState } from "react";
import type { TodoItem } from "@/lib/records";
import { createTodoWithToast } from "./todoActions";

/**
 * Creates one todo at a time from a form. `creating` disables the form; the
 * ref also stops a second creation started in the same turn (Enter on the
 * focused button both clicks it and reaches the key handler).
 */
export function useTodoCreation() {
  const [creating, setCreating] = useState(false);
  const running = useRef(false);

  /**
   * Adds `text`, trimmed, to `date`; a blank text, or a date field the user
   * cleared, does nothing (a todo without a day would show on no day).
   */
  const create = useCallback(
    async (date: string, text: string, onCreated: (todo: TodoItem) => void) => {
      const title = text.trim();
      if (title === "" || date === "" || running.current) return;
      running.current = true;
      setCreating(true);
      try {
        const todo = await createTodoWithToast(date, title);
        if (todo) onCreated(todo);
      } finally {
        running.current = false;
        setCreating(false);
      }
    },
    [],
  );

  return { creating, create };
}
