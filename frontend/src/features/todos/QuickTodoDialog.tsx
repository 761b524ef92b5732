import { useEffect, useRef, useState } from "react";
import { Plus } from "lucide-react";
import { Button } from "@/components/ui/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { Kbd } from "@/components/ui/kbd";
import { fromDateKey, toDateKey } from "@/lib/dates";
import type { TodoItem } from "@/lib/records";
import { useTodoCreation } from "@/shared/todos/useTodoCreation";

export interface QuickTodoDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The day of the new todo; today when absent. */
  date?: string;
  onTodoCreated?: (todo: TodoItem) => void;
}

/** Adds a todo for one day in one line. */
export function QuickTodoDialog({
  open,
  onOpenChange,
  date,
  onTodoCreated,
}: QuickTodoDialogProps) {
  const [text, setText] = useState("");
  const { creating: busy, create } = useTodoCreation();
  const day = date ?? toDateKey(new Date());
  const shownDate = fromDateKey(day).toLocaleDateString();

  const [wasOpen, setWasOpen] = useState(open);
  if (wasOpen !== open) {
    setWasOpen(open);
    if (open) setText("");
  }

  const add = () =>
    create(day, text, (todo) => {
      onTodoCreated?.(todo);
      onOpenChange(false);
    });

  const latest = useRef({ add, text, onOpenChange });
  useEffect(() => {
    latest.current = { add, text, onOpenChange };
  });

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Enter" && !event.shiftKey) {
        if (latest.current.text.trim() === "") return;
        event.preventDefault();
        void latest.current.add();
      } else if (event.key === "Escape") {
        event.preventDefault();
        latest.current.onOpenChange(false);
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [open]);

  const blank = text.trim() === "";

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="sm:max-w-md">
        <DialogHeader>
          <DialogTitle>Quick Todo</DialogTitle>
          <DialogDescription>Add a todo for {shownDate}</DialogDescription>
        </DialogHeader>
        <Input
          autoFocus
          placeholder="What needs to be done?"
          value={text}
          disabled={busy}
          onChange={(event) => setText(event.target.value)}
        />
        <div className="flex gap-2">
          <Button
            className="flex-1"
            disabled={blank || busy}
            onClick={() => void add()}
          >
            <Plus className="size-4" />
            {busy ? "Creating..." : "Add Todo"}
          </Button>
          <Button
            variant="outline"
            disabled={busy}
            onClick={() => onOpenChange(false)}
          >
            Cancel
          </Button>
        </div>
        <p className="text-center text-xs text-muted-foreground">
          Press <Kbd>Enter</Kbd> to create • <Kbd>Esc</Kbd> to cancel
        </p>
      </DialogContent>
    </Dialog>
  );
}
