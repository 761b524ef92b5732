import {
  type KeyboardEvent as ReactKeyboardEvent,
  type RefObject,
  useCallback,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
} from "react";
import { Loader2, Sparkles } from "lucide-react";
import { Button } from "@/components/ui/button";
import {
  Popover,
  PopoverAnchor,
  PopoverContent,
} from "@/components/ui/popover";
import { getTodosByDate, updateTodo } from "@/lib/commands";
import { formatLongDay, toDateKey } from "@/lib/dates";
import { reportFailure } from "@/lib/errors";
import { isMacPlatform } from "@/lib/platform";
import type { TodoItem } from "@/lib/records";
import { toast } from "@/lib/toast";
import { joinClassNames } from "@/lib/utils";
import { useSettings } from "@/shared/settings/SettingsProvider";
import {
  type ShortField,
  type ShortFields,
  ask,
  autofillPromptLineList,
  parseAutofillAnswer,
  runPromptPreset,
} from "@/shared/ai/actions";
import {
  deleteTodoWithToast,
  moveTodoToTomorrow,
} from "@/shared/todos/todoActions";
import { TodoActionsMenu } from "@/shared/todos/TodoActionsMenu";
import { dialogIsOpen } from "@/lib/keyEvents";
import { useAutosave } from "./useAutosave";
import { formatTimeStamp, wordCount } from "./zenText";

const ZEN_AUTOSAVE_DELAY_MS = 100;
const MIN_FONT_SIZE = 14;
const MAX_FONT_SIZE = 28;

const SHORT_FIELDS: ShortField[] = ["gratitude", "memory", "accomplishments"];

export type AiUndoEntry =
  | { kind: "text"; beforeText: string; afterText: string; label?: string }
  | {
      kind: "fields";
      beforeFields: Partial<ShortFields>;
      afterFields: Partial<ShortFields>;
    };

export interface ZenWriterProps {
  value: string;
  onChange: (text: string) => void;
  onExit: () => void;
  fontSize: number;
  setFontSize: (size: number) => void;
  onShowTodoModal: () => void;
  todoRefreshTrigger: number;
  onSave?: (text: string) => Promise<void>;
  onExternalChange?: (text: string) => void;
  onAutofillFields?: (fields: Partial<ShortFields>) => void;
  getFieldValues?: () => ShortFields;
  /** The text area, held by the host so that it can give the focus back. */
  textAreaRef: RefObject<HTMLTextAreaElement | null>;
}

const errorText = (error: unknown, fallback: string) =>
  error instanceof Error && error.message ? error.message : fallback;

/** The full-window, distraction-free writer of a day's journal text. */
export function ZenWriter(props: ZenWriterProps) {
  const { value, fontSize, setFontSize, todoRefreshTrigger, onAutofillFields } =
    props;
  const { settings } = useSettings();
  const ai = settings.ai;
  const aiAvailable = ai.enabled && ai.hasSavedKey;

  const [todos, setTodos] = useState<TodoItem[]>([]);
  const [menuFor, setMenuFor] = useState<string | null>(null);
  const [aiAction, setAiAction] = useState<string | null>(null);
  const undoList = useRef<AiUndoEntry[]>([]);
  const { textAreaRef } = props;
  // Where the caret goes once an inserted text has been drawn.
  const pendingCaret = useRef<number | null>(null);

  // Key and AI handlers outlive a render: they read the latest of these.
  const latest = useRef({ props, aiAction, ai });
  useEffect(() => {
    latest.current = { props, aiAction, ai };
  });

  const { scheduleAutosave, forceSave } = useAutosave({
    delay: ZEN_AUTOSAVE_DELAY_MS,
    onSave: (text) => latest.current.props.onSave?.(text),
    onError: (error) => console.error("Zen mode auto-save failed:", error),
  });

  const applyChange = useCallback(
    (text: string) => {
      const { onChange, onExternalChange } = latest.current.props;
      onChange(text);
      onExternalChange?.(text);
      scheduleAutosave(text);
    },
    [scheduleAutosave],
  );

  const exit = useCallback(async () => {
    const { onSave, onExit, value: text } = latest.current.props;
    if (onSave) {
      try {
        await forceSave(text);
      } catch (error) {
        console.error("Auto-save failed on zen mode exit:", error);
      }
    }
    undoList.current = [];
    onExit();
  }, [forceSave]);

  // The page scrolls, not the text area.
  useLayoutEffect(() => {
    const area = textAreaRef.current;
    if (!area) return;
    area.style.height = "auto";
    area.style.height = `${area.scrollHeight}px`;
    if (pendingCaret.current !== null) {
      area.setSelectionRange(pendingCaret.current, pendingCaret.current);
      pendingCaret.current = null;
    }
  }, [value, fontSize, textAreaRef]);

  useEffect(() => {
    const area = textAreaRef.current;
    if (!area) return;
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
  }, [textAreaRef]);

  useEffect(() => {
    let current = true;
    getTodosByDate(toDateKey(new Date())).then(
      (list) => {
        if (current) setTodos(list);
      },
      (error: unknown) => console.error("Failed to fetch todos:", error),
    );
    return () => {
      current = false;
    };
  }, [todoRefreshTrigger]);

  /** Puts `insert` in place of the selection, the caret right after it. */
  const replaceSelection = useCallback(
    (insert: string) => {
      const area = textAreaRef.current;
      const text = latest.current.props.value;
      const start = area?.selectionStart ?? text.length;
      const end = area?.selectionEnd ?? text.length;
      pendingCaret.current = start + insert.length;
      applyChange(text.slice(0, start) + insert + text.slice(end));
      area?.focus();
    },
    [applyChange, textAreaRef],
  );

  const focusAtEnd = useCallback(() => {
    const area = textAreaRef.current;
    if (!area) return;
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
    area.scrollTop = area.scrollHeight;
    const layer = area.closest<HTMLElement>("[data-zen-writer]");
    if (layer) layer.scrollTop = layer.scrollHeight;
  }, [textAreaRef]);

  const runPreset = useCallback(
    async (index: number) => {
      const before = latest.current.props.value;
      const preset = latest.current.ai.prompts[index];
      await runPromptPreset({
        ai: latest.current.ai,
        index,
        journal: before,
        setJournal: (result) => {
          if (result !== before) {
            undoList.current.push({
              kind: "text",
              beforeText: before,
              afterText: result,
              label: preset?.label,
            });
          }
          applyChange(result);
        },
        setRunning: (running) =>
          setAiAction(running ? `prompt-${index}` : null),
      });
      focusAtEnd();
    },
    [applyChange, focusAtEnd],
  );

  const runAutofill = useCallback(async () => {
    const { props: current, ai: aiNow } = latest.current;
    const text = current.value;
    if (
      !aiNow.enabled ||
      !aiNow.hasSavedKey ||
      text.trim() === "" ||
      !current.onAutofillFields
    ) {
      return;
    }
    setAiAction("autofill");
    try {
      const answer = parseAutofillAnswer(
        await ask(aiNow, autofillPromptLineList(text)),
      );
      const taken: Partial<ShortFields> = {};
      for (const field of SHORT_FIELDS) {
        const value = answer[field];
        if (typeof value === "string" && value.trim() !== "") {
          taken[field] = value;
        }
      }
      const fields = Object.keys(taken) as ShortField[];
      if (fields.length > 0) {
        const getFieldValues = latest.current.props.getFieldValues;
        if (getFieldValues) {
          const now = getFieldValues();
          const beforeFields: Partial<ShortFields> = {};
          for (const field of fields) beforeFields[field] = now[field];
          undoList.current.push({
            kind: "fields",
            beforeFields,
            afterFields: taken,
          });
        }
        latest.current.props.onAutofillFields?.(taken);
      }
      toast({
        title: "Fields Autofilled",
        description:
          "Memory, Gratitude, and Accomplishments have been filled based on your journal entry.",
      });
      textAreaRef.current?.focus();
    } catch (error) {
      toast({
        title: "Autofill Error",
        description: errorText(error, "Failed to autofill fields"),
        variant: "destructive",
      });
    } finally {
      setAiAction(null);
    }
  }, [textAreaRef]);

  const undo = useCallback(() => {
    const record = undoList.current.pop();
    if (!record) return;
    if (record.kind === "text") {
      applyChange(record.beforeText);
      toast({
        title: "Undo",
        description: record.label
          ? `Reversed: ${record.label}`
          : "Reverted AI change",
      });
    } else if (latest.current.props.onAutofillFields) {
      latest.current.props.onAutofillFields(record.beforeFields);
      toast({ title: "Undo", description: "Reverted autofill changes" });
    }
  }, [applyChange]);

  useEffect(() => {
    const mac = isMacPlatform();
    const onKey = (event: KeyboardEvent) => {
      const { aiAction: running, ai: aiNow, props: current } = latest.current;
      const mod = event.metaKey || event.ctrlKey;
      // Where there is no Command key, Control takes its place.
      const command = mac ? event.metaKey : mod;
      const key = event.key.toLowerCase();

      if (
        mod &&
        !event.shiftKey &&
        key === "z" &&
        undoList.current.length > 0 &&
        running === null
      ) {
        event.preventDefault();
        undo();
        return;
      }
      if (event.key === "Escape") {
        // A dialog or menu over the writer closes first.
        if (dialogIsOpen()) return;
        console.log("Escape key pressed");
        void exit();
        return;
      }
      if (command && event.shiftKey && event.key === "Enter") {
        event.preventDefault();
        current.onShowTodoModal();
        return;
      }
      if (command && event.altKey && (event.code === "KeyT" || key === "t")) {
        event.preventDefault();
        replaceSelection(`${formatTimeStamp(new Date())} `);
        return;
      }
      if (
        aiNow.enabled &&
        aiNow.hasSavedKey &&
        running === null &&
        mod &&
        event.shiftKey
      ) {
        const digit = ["Digit1", "Digit2", "Digit3", "Digit4"].indexOf(
          event.code,
        );
        if (digit < 0) return;
        event.preventDefault();
        // The view under the writer has its own AI keys; one press runs once.
        event.stopPropagation();
        if (digit === 3) void runAutofill();
        else void runPreset(digit);
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [exit, undo, replaceSelection, runAutofill, runPreset]);

  const onTextKeyDown = (event: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Tab") return;
    event.preventDefault();
    replaceSelection("    ");
  };

  const replaceTodo = (updated: TodoItem) =>
    setTodos((list) => list.map((t) => (t.id === updated.id ? updated : t)));
  const dropTodo = (todo: TodoItem) =>
    setTodos((list) => list.filter((t) => t.id !== todo.id));
  const moveToTomorrow = async (todo: TodoItem) => {
    if (await moveTodoToTomorrow(todo)) dropTodo(todo);
  };
  const removeTodo = async (todo: TodoItem) => {
    if (await deleteTodoWithToast(todo)) dropTodo(todo);
  };

  const toggleTodo = async (todo: TodoItem) => {
    try {
      const updated = await updateTodo(todo.id, undefined, !todo.completed);
      replaceTodo(updated);
      toast({
        title: todo.completed ? "Todo marked incomplete" : "Todo completed",
        description: `"${todo.title}" has been ${todo.completed ? "marked incomplete" : "completed"}`,
      });
    } catch (error) {
      reportFailure("Failed to update todo", error);
    }
  };

  const textBlank = value.trim() === "";
  const aiDisabled = aiAction !== null || textBlank;
  const words = wordCount(value);

  return (
    <div
      data-zen-writer
      className="fixed inset-0 z-40 overflow-y-auto bg-background"
    >
      <button
        type="button"
        aria-label="Exit zen mode"
        onClick={() => void exit()}
        className="fixed right-6 top-6 z-10 text-xl opacity-40 transition-opacity hover:opacity-60"
      >
        ✕
      </button>

      <div className="mx-auto flex w-full max-w-2xl flex-col px-6 pb-40 pt-16">
        <div className="mb-8 text-center font-bold">
          {formatLongDay(toDateKey(new Date()))}
        </div>
        <textarea
          ref={textAreaRef}
          aria-label="Journal"
          placeholder="Let your thoughts flow..."
          value={value}
          onChange={(event) => applyChange(event.target.value)}
          onKeyDown={onTextKeyDown}
          className={joinClassNames(
            "min-h-[80vh] w-full resize-none overflow-hidden border-0 bg-transparent shadow-none outline-none placeholder:text-muted-foreground focus:shadow-none focus-visible:shadow-none",
            aiAction !== null && "animate-pulse-slow opacity-60",
          )}
          style={{
            fontFamily: "Inter, system-ui, sans-serif",
            lineHeight: 1.8,
            fontSize: `${fontSize}px`,
            caretColor: "hsl(var(--foreground) / 0.5)",
          }}
        />
      </div>

      {aiAction !== null && (
        <div className="pointer-events-none fixed inset-0 flex items-center justify-center">
          <div className="rounded-full bg-background/80 p-4 shadow-lg backdrop-blur">
            <Loader2
              aria-label="AI is working"
              className="size-8 animate-spin text-primary"
            />
          </div>
        </div>
      )}

      {todos.length > 0 && (
        <ul className="fixed bottom-6 left-1/2 max-w-md -translate-x-1/2 space-y-1 text-center text-sm text-muted-foreground">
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
                    onSetForTomorrow={(t) => void moveToTomorrow(t)}
                    onMarkComplete={(t) => void toggleTodo(t)}
                    onDelete={(t) => void removeTodo(t)}
                  />
                </PopoverContent>
              </Popover>
            </li>
          ))}
        </ul>
      )}

      {aiAvailable && (
        <div className="group fixed bottom-6 left-6 flex items-center gap-1 rounded-full border bg-background/80 p-1 opacity-50 shadow-sm transition-opacity focus-within:opacity-100 hover:opacity-100">
          <Button
            variant="ghost"
            size="icon"
            className="size-8 rounded-full"
            aria-label="Show AI prompts"
          >
            <Sparkles className="size-4" />
          </Button>
          <div className="hidden items-center gap-1 group-focus-within:flex group-hover:flex">
            {ai.prompts.map((preset, index) => (
              <Button
                key={`${index}-${preset.label}`}
                variant="ghost"
                size="sm"
                disabled={aiDisabled}
                onClick={() => void runPreset(index)}
              >
                {aiAction === `prompt-${index}` && (
                  <Loader2 className="size-3 animate-spin" />
                )}
                {preset.label}
                <span className="text-muted-foreground">⌘⇧{index + 1}</span>
              </Button>
            ))}
            {onAutofillFields && (
              <>
                <div className="mx-1 h-5 w-px bg-border" />
                <Button
                  variant="ghost"
                  size="sm"
                  disabled={aiDisabled}
                  onClick={() => void runAutofill()}
                >
                  Autofill other fields
                  <span className="text-muted-foreground">⌘⇧4</span>
                </Button>
              </>
            )}
          </div>
        </div>
      )}

      <div className="fixed bottom-6 right-6 flex items-center gap-4 text-sm text-muted-foreground">
        <span>{words} words</span>
        <div className="flex items-center gap-2">
          <span className="text-xs">A</span>
          <input
            type="range"
            aria-label="Font size"
            min={MIN_FONT_SIZE}
            max={MAX_FONT_SIZE}
            step={1}
            value={fontSize}
            onChange={(event) => setFontSize(Number(event.target.value))}
            className="w-24 accent-primary"
          />
          <span className="text-lg">A</span>
        </div>
      </div>
    </div>
  );
}
