import { useRef, useState } from "react";
import {
  Check,
  CheckCircle2,
  Circle,
  Pencil,
  Plus,
  Trash2,
  X,
} from "lucide-react";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { createTodo, updateTodo } from "@/lib/commands";
import { reportFailure } from "@/lib/errors";
import type { TodoItem } from "@/lib/records";
import { toast } from "@/lib/toast";
import { joinClassNames } from "@/lib/utils";
import {
  deleteTodoWithToast,
  moveTodoToTomorrow,
} from "@/shared/todos/todoActions";
import { TodoActionsPopover } from "./TodoActionsPopover";

export interface TodoListCardProps {
  todos: TodoItem[];
  date: string;
  onTodosChange: (todos: TodoItem[]) => void;
}

/** The todos of one day, with adding, renaming and the row actions. */
export function TodoListCard({
  todos,
  date,
  onTodosChange,
}: TodoListCardProps) {
  const [newTitle, setNewTitle] = useState("");
  const [adding, setAdding] = useState(false);
  const [renaming, setRenaming] = useState<{
    id: string;
    title: string;
  } | null>(null);
  const [menuFor, setMenuFor] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);

  const replace = (updated: TodoItem) =>
    onTodosChange(todos.map((t) => (t.id === updated.id ? updated : t)));
  const remove = (todo: TodoItem) =>
    onTodosChange(todos.filter((t) => t.id !== todo.id));

  const toggle = async (todo: TodoItem) => {
    try {
      replace(await updateTodo(todo.id, undefined, !todo.completed));
    } catch (error) {
      reportFailure("Failed to update todo", error);
    }
  };

  const rename = async () => {
    if (!renaming) return;
    const title = renaming.title.trim();
    if (!title) return;
    try {
      replace(await updateTodo(renaming.id, title));
      setRenaming(null);
    } catch (error) {
      reportFailure("Failed to update todo", error);
    }
  };

  const removeTodo = async (todo: TodoItem) => {
    if (await deleteTodoWithToast(todo)) remove(todo);
  };

  const moveToTomorrow = async (todo: TodoItem) => {
    if (await moveTodoToTomorrow(todo)) remove(todo);
  };

  const add = async () => {
    const title = newTitle.trim();
    if (!title || adding) return;
    setAdding(true);
    try {
      const created = await createTodo(date, title);
      onTodosChange([...todos, created]);
      setNewTitle("");
      toast({
        title: "Todo created",
        description: `"${title}" has been added`,
      });
      input.current?.focus();
    } catch (error) {
      reportFailure("Failed to create todo", error);
    } finally {
      setAdding(false);
    }
  };

  const completed = todos.filter((t) => t.completed).length;

  return (
    <Card className="p-4">
      {todos.length > 0 && (
        <div className="mb-2 text-sm text-muted-foreground">
          {completed}/{todos.length} completed
        </div>
      )}
      <ul className="space-y-1">
        {todos.map((todo) => (
          <li key={todo.id} className="group flex items-center gap-2">
            <button
              type="button"
              aria-label={
                todo.completed
                  ? `Mark ${todo.title} incomplete`
                  : `Mark ${todo.title} complete`
              }
              onClick={() => void toggle(todo)}
            >
              {todo.completed ? (
                <CheckCircle2 className="size-5 text-green-600" />
              ) : (
                <Circle className="size-5 text-gray-400" />
              )}
            </button>
            {renaming?.id === todo.id ? (
              <>
                <Input
                  autoFocus
                  aria-label="Todo title"
                  className="h-8"
                  value={renaming.title}
                  onChange={(e) =>
                    setRenaming({ id: todo.id, title: e.target.value })
                  }
                  onKeyDown={(e) => {
                    if (e.key === "Enter") void rename();
                    if (e.key === "Escape") setRenaming(null);
                  }}
                />
                <Button
                  size="icon"
                  variant="ghost"
                  className="size-8"
                  aria-label="Save title"
                  disabled={!renaming.title.trim()}
                  onClick={() => void rename()}
                >
                  <Check className="size-4" />
                </Button>
                <Button
                  size="icon"
                  variant="ghost"
                  className="size-8"
                  aria-label="Cancel renaming"
                  onClick={() => setRenaming(null)}
                >
                  <X className="size-4" />
                </Button>
              </>
            ) : (
              <>
                <span
                  className={joinClassNames(
                    "min-w-0 flex-1 break-words text-sm",
                    todo.completed && "text-muted-foreground line-through",
                  )}
                >
                  {todo.title}
                </span>
                <TodoActionsPopover
                  todo={todo}
                  open={menuFor === todo.id}
                  onOpenChange={(open) => setMenuFor(open ? todo.id : null)}
                  onSetForTomorrow={(t) => void moveToTomorrow(t)}
                  onMarkComplete={(t) => void toggle(t)}
                  onDelete={(t) => void removeTodo(t)}
                  triggerClassName={joinClassNames(
                    "size-8 opacity-0 group-hover:opacity-100 focus-visible:opacity-100",
                    menuFor === todo.id && "opacity-100",
                  )}
                />
                <Button
                  size="icon"
                  variant="ghost"
                  className="size-8 opacity-0 group-hover:opacity-100 focus-visible:opacity-100"
                  aria-label={`Rename ${todo.title}`}
                  onClick={() =>
                    setRenaming({ id: todo.id, title: todo.title })
                  }
                >
                  <Pencil className="size-4" />
                </Button>
                <Button
                  size="icon"
                  variant="ghost"
                  className="size-8 opacity-0 group-hover:opacity-100 focus-visible:opacity-100"
                  aria-label={`Delete ${todo.title}`}
                  onClick={() => void removeTodo(todo)}
                >
                  <Trash2 className="size-4" />
                </Button>
              </>
            )}
          </li>
        ))}
      </ul>
      <div className={joinClassNames("flex gap-2", todos.length > 0 && "mt-3")}>
        <Input
          ref={input}
          placeholder="Add a todo..."
          aria-label="Add a todo"
          value={newTitle}
          onChange={(e) => setNewTitle(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter" && newTitle.trim()) void add();
          }}
        />
        <Button
          size="icon"
          aria-label="Add todo"
          disabled={!newTitle.trim() || adding}
          onClick={() => void add()}
        >
          <Plus className="size-4" />
        </Button>
      </div>
    </Card>
  );
}
