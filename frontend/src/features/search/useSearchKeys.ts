import { useEffect } from "react";

/**
 * The search modal's keys while it is open: Escape closes it; in the search,
 * the arrows move the selection round the `count` results and Enter chooses
 * the selected one; in the todo form, Enter creates the todo.
 */
export function useSearchKeys({
  open,
  creating,
  count,
  selectedIndex,
  select,
  choose,
  createTodo,
  close,
}: {
  open: boolean;
  /** The todo form is shown instead of the search. */
  creating: boolean;
  count: number;
  selectedIndex: number;
  select: (index: number) => void;
  choose: (index: number) => void;
  createTodo: () => void;
  close: () => void;
}): void {
  useEffect(() => {
    if (!open) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        close();
        return;
      }
      if (creating) {
        if (event.key === "Enter") createTodo();
        return;
      }
      if (event.key === "ArrowDown") {
        event.preventDefault();
        if (count > 0) select((selectedIndex + 1) % count);
      } else if (event.key === "ArrowUp") {
        event.preventDefault();
        if (count > 0) select((selectedIndex - 1 + count) % count);
      } else if (event.key === "Enter") {
        event.preventDefault();
        if (selectedIndex < count) choose(selectedIndex);
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [open, creating, count, selectedIndex, select, choose, createTodo, close]);
}
