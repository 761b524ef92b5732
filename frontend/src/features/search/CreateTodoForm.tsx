import { Plus } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Kbd as Key } from "@/components/ui/kbd";
import { Label } from "@/components/ui/label";

export interface CreateTodoFormProps {
  todoTitle: string;
  setTodoTitle: (title: string) => void;
  todoDate: string;
  setTodoDate: (date: string) => void;
  isCreatingTodo: boolean;
  onCreateTodo: () => void;
  onCancel: () => void;
}

export function CreateTodoForm({
  todoTitle,
  setTodoTitle,
  todoDate,
  setTodoDate,
  isCreatingTodo,
  onCreateTodo,
  onCancel,
}: CreateTodoFormProps) {
  return (
    <div className="flex flex-col gap-4 p-6">
      <div>
        <h3 className="text-lg font-semibold">Create Todo</h3>
        <p className="text-sm text-muted-foreground">
          Add a new todo to your daily entry
        </p>
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="create-todo-date">Date</Label>
        <Input
          id="create-todo-date"
          type="date"
          value={todoDate}
          onChange={(e) => setTodoDate(e.target.value)}
          disabled={isCreatingTodo}
        />
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="create-todo-title">Todo</Label>
        <Input
          id="create-todo-title"
          placeholder="What needs to be done?"
          value={todoTitle}
          onChange={(e) => setTodoTitle(e.target.value)}
          disabled={isCreatingTodo}
          autoFocus
        />
      </div>
      <div className="flex gap-2">
        <Button
          type="button"
          onClick={onCreateTodo}
          disabled={
            todoTitle.trim() === "" || todoDate === "" || isCreatingTodo
          }
        >
          <Plus className="size-4" />
          {isCreatingTodo ? "Creating..." : "Create Todo"}
        </Button>
        <Button
          type="button"
          variant="outline"
          onClick={onCancel}
          disabled={isCreatingTodo}
        >
          Cancel
        </Button>
      </div>
      <p className="text-xs text-muted-foreground">
        Press <Key>Enter</Key> to create • <Key>Esc</Key> to cancel
      </p>
    </div>
  );
}
