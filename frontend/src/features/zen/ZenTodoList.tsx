import { useState } from "react";
import {
  Popover,
  PopoverAnchor,
  PopoverContent,
} from "@/components/ui/popover";
import type { TodoItem } from "@/lib/records";
import { joinClassNames } from "@/lib/utils";
import { TodoActionsMenu } from "@/shared/todos/TodoActionsMenu";

export interface ZenTodoListProps {
  todos: TodoItem[];
  onMoveToTomorrow: (todo: TodoItem) => void;
  onToggle: (todo: TodoItem) => void;
  onDelete: (todo: TodoItem) => void;
}

/** The day's todos at the foot of the writer; a right click opens a todo's menu. */
export function ZenTodoList({
  todos,
  onMoveToTomorrow,
  onToggle,
  onDelete,
}: ZenTodoListProps) {
  const [menuFor, setMenuFor] = useState<string | null>(null);
  if (todos.length === 0) return null;
  return (
    <ul className="space-y-1 break-words text-center text-sm text-muted-foreground">
      {todos.map((todo) => (
        <li key={todo.id}>
          <Popover
            open={menuFor === todo.id}
            onOpenChange={(open) => setMenuFor(open ? todo.id : null)}
          >
            <PopoverAnchor asChild>
              <span
                onContextMenu={(event) => {
                  event.preventDefault();
                  setMenuFor(todo.id);
                }}
                className={joinClassNames(
                  "cursor-default",
                  todo.completed && "line-through opacity-50",
                )}
              >
                {todo.completed ? "✓" : "○"} {todo.title}
              </span>
            </PopoverAnchor>
            <PopoverContent side="top" className="w-48 p-1">
              <TodoActionsMenu
                todo={todo}
                onChosen={() => setMenuFor(null)}
                onSetForTomorrow={onMoveToTomorrow}
                onMarkComplete={onToggle}
                onDelete={onDelete}
              />
            </PopoverContent>
          </Popover>
        </li>
      ))}
    </ul>
  );
}
