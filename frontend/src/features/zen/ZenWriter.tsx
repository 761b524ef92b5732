import {
  type KeyboardEvent as ReactKeyboardEvent,
  type RefObject,
  useCallback,
  useEffect,
  useRef,
} from "react";
import { Loader2 } from "lucide-react";
import { formatLongDay, toDateKey } from "@/lib/dates";
import { joinClassNames } from "@/lib/utils";
import type { ShortFields } from "@/shared/ai/actions";
import { useAiUndo } from "@/shared/ai/useAiUndo";
import { useSettings } from "@/shared/settings/SettingsProvider";
import { useAutosave } from "./useAutosave";
import { useCaret } from "./useCaret";
import { useZenAi } from "./useZenAi";
import { useZenKeys } from "./useZenKeys";
import { useZenTodos } from "./useZenTodos";
import { ZenAiBar } from "./ZenAiBar";
import { ZenTodoList } from "./ZenTodoList";
import { formatTimeStamp, wordCount } from "./zenText";

const ZEN_AUTOSAVE_DELAY_MS = 100;
const MIN_FONT_SIZE = 14;
const MAX_FONT_SIZE = 28;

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
  /** The day being written; today's when absent (a writer no day opened). */
  day?: string;
  /** The text area, held by the host so that it can give the focus back. */
  textAreaRef: RefObject<HTMLTextAreaElement | null>;
}

/** The full-window, distraction-free writer of a day's journal text. */
export function ZenWriter(props: ZenWriterProps) {
  const { value, fontSize, setFontSize, textAreaRef } = props;
  const { settings } = useSettings();
  const ai = settings.ai;
  const layerRef = useRef<HTMLDivElement>(null);

  // Key and AI handlers outlive a render: they read the latest props.
  const latest = useRef(props);
  useEffect(() => {
    latest.current = props;
  });

  const { scheduleAutosave, forceSave } = useAutosave({
    delay: ZEN_AUTOSAVE_DELAY_MS,
    onSave: (text) => latest.current.onSave?.(text),
    onError: (error) => console.error("Zen mode auto-save failed:", error),
  });

  /** The change path: the text, the host's copy of it, and the autosave. */
  const applyChange = useCallback(
    (text: string) => {
      const { onChange, onExternalChange } = latest.current;
      onChange(text);
      onExternalChange?.(text);
      scheduleAutosave(text);
    },
    [scheduleAutosave],
  );

  const caret = useCaret({ textAreaRef, layerRef, value, fontSize });
  // Set below once the AI actions exist; the undo only reads it when asked.
  const aiRunning = useRef(false);
  const undo = useAiUndo({
    layer: 1,
    getText: () => latest.current.value,
    setText: applyChange,
    getFields: () => latest.current.getFieldValues?.(),
    setFields: (fields) => latest.current.onAutofillFields?.(fields),
    busy: () => aiRunning.current,
  });
  const zenAi = useZenAi({
    ai,
    text: value,
    setText: applyChange,
    setFields: props.onAutofillFields,
    getFields: props.getFieldValues,
    record: undo.record,
    focus: caret.focus,
    focusAtEnd: caret.focusAtEndWhenDrawn,
  });
  useEffect(() => {
    aiRunning.current = zenAi.action !== null;
  });
  const day = props.day ?? toDateKey(new Date());
  const todos = useZenTodos(day, props.todoRefreshTrigger);

  const exit = useCallback(async () => {
    const { onSave, onExit, value: text } = latest.current;
    if (onSave) {
      try {
        await forceSave(text);
      } catch (error) {
        console.error("Auto-save failed on zen mode exit:", error);
      }
    }
    undo.clear();
    onExit();
  }, [forceSave, undo]);

  /** Puts `insert` in place of the selection, the caret right after it. */
  const insert = useCallback(
    (text: string) => {
      applyChange(caret.insertAtSelection(latest.current.value, text));
      caret.focus();
    },
    [applyChange, caret],
  );

  // While a preset rewrites the text it can't be edited: the answer would
  // replace what was typed meanwhile.
  const presetRunning = zenAi.action?.startsWith("prompt-") ?? false;

  useZenKeys({
    exit: () => void exit(),
    newTodo: () => latest.current.onShowTodoModal(),
    insertTime: () => {
      if (!presetRunning) insert(`${formatTimeStamp(new Date())} `);
    },
    aiReady: ai.enabled && ai.hasSavedKey && zenAi.action === null,
    runPreset: (index) => void zenAi.runPreset(index),
    runAutofill: () => void zenAi.runAutofill(),
  });

  const onTextKeyDown = (event: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Tab") return;
    event.preventDefault();
    if (!presetRunning) insert("    ");
  };

  const aiAction = zenAi.action;
  const words = wordCount(value);

  return (
    <div
      ref={layerRef}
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
        <div className="mb-8 text-center font-bold">{formatLongDay(day)}</div>
        <textarea
          ref={textAreaRef}
          aria-label="Journal"
          placeholder="Let your thoughts flow..."
          value={value}
          onChange={(event) => applyChange(event.target.value)}
          onKeyDown={onTextKeyDown}
          readOnly={presetRunning}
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

      {/* The foot of the writer in three columns, so that nothing covers
          anything: the AI bar (unfolding upwards) on the left, the todos in
          the middle, the word count and font size on the right. */}
      <div className="pointer-events-none fixed inset-x-6 bottom-6 grid grid-cols-[minmax(14rem,1fr)_minmax(0,28rem)_minmax(14rem,1fr)] items-end gap-4">
        <div className="pointer-events-auto min-w-0 justify-self-start">
          {ai.enabled && ai.hasSavedKey && (
            <ZenAiBar
              prompts={ai.prompts}
              action={aiAction}
              disabled={aiAction !== null || value.trim() === ""}
              onRunPreset={(index) => void zenAi.runPreset(index)}
              onAutofill={
                props.onAutofillFields
                  ? () => void zenAi.runAutofill()
                  : undefined
              }
            />
          )}
        </div>
        <div className="pointer-events-auto min-w-0 justify-self-center">
          <ZenTodoList
            todos={todos.todos}
            onMoveToTomorrow={(todo) => void todos.moveToTomorrow(todo)}
            onToggle={(todo) => void todos.toggle(todo)}
            onDelete={(todo) => void todos.remove(todo)}
          />
        </div>
        <div className="pointer-events-auto flex items-center gap-4 justify-self-end text-sm text-muted-foreground">
          <span className="whitespace-nowrap">{words} words</span>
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
    </div>
  );
}
