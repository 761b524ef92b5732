import { EllipsisVertical } from "lucide-react";
import { Button } from "@/components/ui/button";
import {
  Popover,
  PopoverContent,
  PopoverTrigger,
} from "@/components/ui/popover";
import type { TodoItem } from "@/lib/records";
import { TodoActionsMenu } from "@/shared/todos/TodoActionsMenu";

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
        <TodoActionsMenu
          todo={todo}
          onSetForTomorrow={onSetForTomorrow}
          onMarkComplete={onMarkComplete}
          onDelete={onDelete}
          onChosen={() => onOpenChange(false)}
        />
      </PopoverContent>
    </Popover>
  );
}
