import {
  CalendarDays,
  CircleCheck,
  EllipsisVertical,
  Trash2,
} from "lucide-react";
import { Button } from "@/components/ui/button";
import {
  Popover,
  PopoverContent,
  PopoverTrigger,
} from "@/components/ui/popover";
import type { TodoItem } from "@/lib/records";

export interface TodoActionsPopoverProps {
  todo: TodoItem;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onSetForTomorrow: (todo: TodoItem) => void;
  onMarkComplete: (todo: TodoItem) => void;
  onDelete: (todo: TodoItem) => void;
  triggerClassName?: string;
}

/** The menu of a todo row: move to tomorrow, toggle completion, delete. */
export function TodoActionsPopover({
  todo,
  open,
  onOpenChange,
  onSetForTomorrow,
  onMarkComplete,
  onDelete,
  triggerClassName,
}: TodoActionsPopoverProps) {
  const run = (action: (todo: TodoItem) => void) => () => {
    onOpenChange(false);
    action(todo);
  };
  return (
    <Popover open={open} onOpenChange={onOpenChange}>
      <PopoverTrigger asChild>
        <Button
          variant="ghost"
          size="icon"
          className={triggerClassName}
          aria-label={`Actions for ${todo.title}`}
        >
          <EllipsisVertical className="size-4" />
        </Button>
      </PopoverTrigger>
      <PopoverContent align="start" className="w-48 p-1">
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
      </PopoverContent>
    </Popover>
  );
}
