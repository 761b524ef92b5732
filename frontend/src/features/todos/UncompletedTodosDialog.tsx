import { useEffect, useRef, useState } from "react";
import { CheckCircle2, Circle, Loader2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Kbd } from "@/components/ui/kbd";
import { getAllUncompletedTodos, updateTodo } from "@/lib/commands";
import { toDateKey } from "@/lib/dates";
import { reportFailure } from "@/lib/errors";
import type { TodoItem } from "@/lib/records";
import { toast } from "@/lib/toast";
import { moveTodo } from "@/shared/todos/todoActions";

export interface UncompletedTodosDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** Every todo not yet done, to complete it or bring it to today. */
export function UncompletedTodosDialog({
  open,
  onOpenChange,
}: UncompletedTodosDialogProps) {
  const [todos, setTodos] = useState<TodoItem[]>([]);
  const [loading, setLoading] = useState(false);
  const latestClose = useRef(onOpenChange);
  useEffect(() => {
    latestClose.current = onOpenChange;
  });

  useEffect(() => {
    if (!open) return;
    let current = true;
    // eslint-disable-next-line react-hooks/set-state-in-effect -- each opening reloads the list
    setLoading(true);
    getAllUncompletedTodos()
      .then(
        (list) => {
          if (current) setTodos(list);
        },
        (error: unknown) => reportFailure("Failed to load todos", error),
      )
      .finally(() => {
        if (current) setLoading(false);
      });
    return () => {
      current = false;
    };
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      latestClose.current(false);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [open]);

  const remove = (todo: TodoItem) =>
    setTodos((list) => list.filter((t) => t.id !== todo.id));

  const complete = async (todo: TodoItem) => {
    try {
      await updateTodo(todo.id, undefined, !todo.completed);
    } catch (error) {
      reportFailure("Failed to complete todo", error);
      return;
    }
    remove(todo);
    toast({
      title: "Todo completed",
      description: `"${todo.title}" has been marked as complete`,
    });
  };

  const setForToday = async (todo: TodoItem) => {
    const moved = await moveTodo(
      todo,
      toDateKey(new Date()),
      "set for today",
      "Failed to move todo to today",
    );
    if (moved) remove(todo);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-lg">
        <DialogHeader>
          <DialogTitle className="flex items-center gap-2">
            <CheckCircle2 className="size-5 text-primary" />
            All Uncompleted Todos
          </DialogTitle>
          <DialogDescription className="sr-only">
            Complete a todo or set it for today
          </DialogDescription>
        </DialogHeader>
        {loading ? (
          <div className="flex flex-col items-center gap-2 py-8 text-muted-foreground">
            <Loader2 className="size-6 animate-spin" />
            Loading todos...
          </div>
        ) : todos.length === 0 ? (
          <div className="flex flex-col items-center gap-2 py-8 text-center">
            <CheckCircle2 className="size-12 text-muted-foreground/40" />
            <p className="font-medium">All caught up!</p>
            <p className="text-sm text-muted-foreground">
              You have no uncompleted todos.
            </p>
          </div>
        ) : (
          <ul className="max-h-96 space-y-1 overflow-y-auto">
            {todos.map((todo) => (
              <li
                key={todo.id}
                className="group flex items-center gap-3 rounded-md p-2 hover:bg-accent"
              >
                <button
                  type="button"
                  aria-label={`Complete ${todo.title}`}
                  onClick={() => void complete(todo)}
                  className="text-muted-foreground hover:text-primary"
                >
                  <Circle className="size-5" />
                </button>
                <div className="min-w-0 flex-1">
                  <p className="truncate">{todo.title}</p>
                  <p className="text-xs text-muted-foreground">
                    Created {new Date(todo.createdAt).toLocaleDateString()}
                  </p>
                </div>
                <Button
                  variant="ghost"
                  size="sm"
                  className="opacity-0 group-focus-within:opacity-100 group-hover:opacity-100"
                  onClick={() => void setForToday(todo)}
                >
                  Set for Today
                </Button>
              </li>
            ))}
          </ul>
        )}
        <div className="flex items-center justify-between">
          <p className="text-xs text-muted-foreground">
            Press <Kbd>Esc</Kbd> to close
          </p>
          <Button variant="outline" onClick={() => onOpenChange(false)}>
            Close
          </Button>
        </div>
      </DialogContent>
    </Dialog>
  );
}
