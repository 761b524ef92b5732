import { CalendarDays, CircleCheck, Trash2 } from "lucide-react";
import { Button } from "@/components/ui/button";
import type { TodoItem } from "@/lib/records";

export interface TodoActionsMenuProps {
  todo: TodoItem;
  onSetForTomorrow: (todo: TodoItem) => void;
  onMarkComplete: (todo: TodoItem) => void;
  onDelete: (todo: TodoItem) => void;
  /** Called before the chosen action, to close the menu. */
  onChosen: () => void;
}

/** The actions of one todo: move to tomorrow, toggle completion, delete. */
export function TodoActionsMenu({
  todo,
  onSetForTomorrow,
  onMarkComplete,
  onDelete,
  onChosen,
}: TodoActionsMenuProps) {
  const run = (action: (todo: TodoItem) => void) => () => {
    onChosen();
    action(todo);
  };
  return (
    <>
      <Button
        variant="ghost"
        className="w-full justify-start"
        onClick={run(onSetForTomorrow)}
      >
        <CalendarDays className="size-4" />
        Set for tomorrow
      </Button>
      <Button
        variant="ghost"
        className="w-full justify-start"
        onClick={run(onMarkComplete)}
      >
        <CircleCheck className="size-4" />
        {todo.completed ? "Mark incomplete" : "Mark complete"}
      </Button>
      <Button
        variant="ghost"
        className="w-full justify-start text-destructive"
        onClick={run(onDelete)}
      >
        <Trash2 className="size-4" />
        Delete
      </Button>
    </>
  );
}
