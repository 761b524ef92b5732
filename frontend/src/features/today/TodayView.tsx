import {
  type Ref,
  useCallback,
  useEffect,
  useImperativeHandle,
  useMemo,
  useRef,
  useState,
} from "react";
import { Loader2, Sparkles } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Card } from "@/components/ui/card";
import { Textarea } from "@/components/ui/textarea";
import { formatLongDay, toDateKey } from "@/lib/dates";
import { reportSaveFailure } from "@/lib/errors";
import { EmojiIcon } from "@/components/icons";
import { joinClassNames } from "@/lib/utils";
import { useZenSession } from "@/shared/zen/ZenSession";
import {
  type ShortField,
  type ShortFields,
  aiReady,
  runAutofill,
  runPromptPreset,
} from "@/shared/ai/actions";
import {
  type DayFields,
  EMPTY_FIELDS,
  asTypedPayload,
  loadDay,
} from "@/shared/journal/daySaver";
import { useDaySaver } from "@/shared/journal/useDaySaver";
import { LoadFailedNotice } from "@/shared/journal/LoadFailedNotice";
import { LiveMarkdownEditor } from "@/shared/markdown/LiveMarkdownEditor";
import { useSettings } from "@/shared/settings/SettingsProvider";
import type { AppSettings } from "@/shared/settings/settings";
import { quoteOfTheDay } from "./quotes";

const AUTOSAVE_DELAY_MS = 2000;
const DAY_CHECK_INTERVAL_MS = 600_000;
const ZEN_ON_MOUNT_DELAY_MS = 200;

type SaveStatus = "idle" | "saving" | "saved" | "error";
type LoadState = "loading" | "ready" | "failed";

export interface TodayViewHandle {
  save: () => Promise<void>;
  enterJournalZenMode: () => void;
}

export interface TodayViewProps {
  settings: AppSettings;
  onEntryChange?: () => void;
  shouldEnterZenOnMount?: boolean;
  onZenMountHandled?: () => void;
  ref?: Ref<TodayViewHandle>;
}

const FIELDS: Array<{
  field: ShortField;
  emoji: string;
  title: string;
  placeholder: string;
}> = [
  {
    field: "gratitude",
    emoji: "🙏",
    title: "Gratitude",
    placeholder: "What are you grateful for today?",
  },
  {
    field: "memory",
    emoji: "💫",
    title: "Memory",
    placeholder: "What's a meaningful memory from today?",
  },
  {
    field: "accomplishments",
    emoji: "🏆",
    title: "Accomplishments",
    placeholder: "What did you accomplish today?",
  },
];

/** The screen on which the current day's entry is written. */
export function TodayView({
  settings,
  onEntryChange,
  shouldEnterZenOnMount = false,
  onZenMountHandled,
  ref,
}: TodayViewProps) {
  const { settings: liveSettings } = useSettings();
  const ai = liveSettings.ai;
  const { open: openZenSession } = useZenSession();
  const [day, setDay] = useState(() => toDateKey(new Date()));
  const shownDay = useRef(day);
  const [fields, setFields] = useState<DayFields>(EMPTY_FIELDS);
  const [loadState, setLoadState] = useState<LoadState>("loading");
  const [loadAttempt, setLoadAttempt] = useState(0);
  const [manualStatus, setManualStatus] = useState<SaveStatus>("idle");
  const [autoStatus, setAutoStatus] = useState<SaveStatus>("idle");
  const [aiAction, setAiAction] = useState<string | null>(null);
  const zenRequested = useRef(false);

  const saver = useDaySaver({
    delay: AUTOSAVE_DELAY_MS,
    toPayload: asTypedPayload,
    onSaved: () => onEntryChange?.(),
    onAutosave: (done) => {
      setAutoStatus("saving");
      done.then(
        () => {
          setAutoStatus("saved");
          setTimeout(() => setAutoStatus("idle"), 2000);
        },
        (error: unknown) => {
          console.error("[today-view] Autosave error:", error);
          setAutoStatus("error");
          setTimeout(() => setAutoStatus("idle"), 3000);
        },
      );
    },
    onLeaveError: (error) =>
      reportSaveFailure("[today-view] Save on leaving failed", error),
  });

  // Every change operation belongs to one day: text that comes back late
  // (from the zen writer or an AI answer) is saved under the day it was for.
  const change = useCallback(
    (date: string, partial: Partial<DayFields>) => {
      if (!saver.change(date, partial)) return;
      console.log("[today-view] Field change", Object.keys(partial).join(","));
      if (shownDay.current === date) setFields((f) => ({ ...f, ...partial }));
    },
    [saver],
  );

  const operationsFor = useCallback(
    (date: string) => {
      const setJournal = (text: string) => change(date, { journal: text });
      const fieldSetters = {
        gratitude: (text: string) => change(date, { gratitude: text }),
        memory: (text: string) => change(date, { memory: text }),
        accomplishments: (text: string) =>
          change(date, { accomplishments: text }),
      };
      const fieldGetters = (): ShortFields => {
        const { gratitude, memory, accomplishments } = saver.fields(date);
        return { gratitude, memory, accomplishments };
      };
      const zenSave = async (text: string) => {
        change(date, { journal: text });
        await saver.flush(date);
      };
      const openZen = (withGetters: boolean) => {
        if (!saver.canEdit(date)) return;
        openZenSession({
          text: saver.fields(date).journal,
          setText: setJournal,
          save: zenSave,
          fieldSetters,
          fieldGetters: withGetters ? fieldGetters : undefined,
        });
      };
      return { setJournal, fieldSetters, fieldGetters, openZen };
    },
    [change, saver, openZenSession],
  );
  const ops = useMemo(() => operationsFor(day), [operationsFor, day]);

  // Moves to the new day once the calendar day has changed; what was typed
  // for the previous day is written to it first.
  const checkDay = useCallback(() => {
    const today = toDateKey(new Date());
    const previous = shownDay.current;
    if (today === previous) return;
    console.log("[today-view] Day changed detected:", previous, today);
    saver.flush(previous).catch((error: unknown) => {
      console.error("[today-view] Autosave error:", error);
    });
    shownDay.current = today;
    setDay(today);
    setFields(EMPTY_FIELDS);
    setLoadState("loading");
  }, [saver]);

  useEffect(() => {
    let active = true;
    loadDay(day).then(
      (data) => {
        if (!active) return;
        if (toDateKey(new Date()) !== day) {
          // The day ended while it loaded; move on to the new one.
          checkDay();
          return;
        }
        setFields(saver.loaded(day, data));
        setLoadState("ready");
        if (zenRequested.current) {
          zenRequested.current = false;
          operationsFor(day).openZen(true);
        }
      },
      (error: unknown) => {
        if (!active) return;
        console.error("Failed to load entry for date:", error);
        saver.loadFailed(day);
        if (saver.canEdit(day)) {
          setFields(saver.fields(day));
          setLoadState("ready");
        } else {
          setLoadState("failed");
        }
      },
    );
    return () => {
      active = false;
    };
    // A new operationsFor does not call for a new load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [day, loadAttempt, saver, checkDay]);

  useEffect(() => {
    const interval = setInterval(checkDay, DAY_CHECK_INTERVAL_MS);
    window.addEventListener("focus", checkDay);
    return () => {
      clearInterval(interval);
      window.removeEventListener("focus", checkDay);
    };
  }, [checkDay]);

  const save = useCallback(async () => {
    const date = shownDay.current;
    if (!saver.canEdit(date)) return;
    setManualStatus("saving");
    try {
      await saver.flush(date, { force: true });
      setManualStatus("saved");
      setTimeout(() => setManualStatus("idle"), 2000);
    } catch (error) {
      reportSaveFailure("[today-view] Save error", error);
      setManualStatus("error");
      setTimeout(() => setManualStatus("idle"), 3000);
    }
  }, [saver]);

  const enterJournalZenMode = useCallback(() => {
    // Opening before the day has loaded would hand the writer an empty text.
    if (saver.canEdit(shownDay.current)) {
      operationsFor(shownDay.current).openZen(true);
    } else {
      zenRequested.current = true;
    }
  }, [saver, operationsFor]);

  useImperativeHandle(ref, () => ({ save, enterJournalZenMode }), [
    save,
    enterJournalZenMode,
  ]);

  useEffect(() => {
    if (!shouldEnterZenOnMount) return;
    if (loadState === "failed") {
      onZenMountHandled?.();
      return;
    }
    if (loadState !== "ready") return;
    const timer = setTimeout(() => {
      ops.openZen(true);
      onZenMountHandled?.();
    }, ZEN_ON_MOUNT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [
    shouldEnterZenOnMount,
    loadState,
    fields.journal,
    ops,
    onZenMountHandled,
  ]);

  const editable = loadState === "ready";
  const canUseAi = editable && aiReady(ai, fields.journal);

  const runPreset = useCallback(
    (index: number) =>
      runPromptPreset({
        ai,
        index,
        journal: saver.fields(day).journal,
        setJournal: ops.setJournal,
        setRunning: (running) =>
          setAiAction(running ? `prompt-${index}` : null),
      }),
    [ai, saver, day, ops],
  );

  const autofill = useCallback(
    () =>
      runAutofill({
        ai,
        journal: saver.fields(day).journal,
        getFields: ops.fieldGetters,
        setField: (field, value) => ops.fieldSetters[field](value),
        setBusy: (busy) => setAiAction(busy ? "autofill" : null),
      }),
    [ai, saver, day, ops],
  );

  useEffect(() => {
    if (!ai.enabled || !ai.hasSavedKey || aiAction !== null || !editable) {
      return;
    }
    const onKey = (event: KeyboardEvent) => {
      if (!(event.metaKey || event.ctrlKey) || !event.shiftKey) return;
      const index = ["Digit1", "Digit2", "Digit3"].indexOf(event.code);
      if (index >= 0) {
        event.preventDefault();
        void runPreset(index);
      } else if (event.code === "Digit4") {
        event.preventDefault();
        void autofill();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [ai.enabled, ai.hasSavedKey, aiAction, editable, runPreset, autofill]);

  const status =
    manualStatus !== "idle"
      ? manualStatus
      : autoStatus !== "idle"
        ? autoStatus
        : "idle";
  const mono = settings.useMonochromeIcons;

  return (
    <div className="container relative mx-auto max-w-5xl space-y-6 py-6">
      <div className="absolute right-8 top-6 text-sm" role="status">
        {status === "saving" && (
          <span className="flex items-center gap-2 text-muted-foreground">
            <Loader2 className="size-4 animate-spin" />
            Saving...
          </span>
        )}
        {status === "saved" && (
          <span className="flex items-center gap-2 text-primary">
            <span className="size-2 rounded-full bg-primary" />
            Saved
          </span>
        )}
        {status === "error" && (
          <span className="flex items-center gap-2 text-destructive">
            <span className="size-2 rounded-full bg-destructive" />
            Error
          </span>
        )}
      </div>

      <header className="space-y-2 text-center">
        <h2 className="font-serif text-4xl font-bold">{formatLongDay(day)}</h2>
        <p className="text-xl font-light italic text-muted-foreground">
          {quoteOfTheDay()}
        </p>
      </header>

      {loadState === "failed" && (
        <LoadFailedNotice
          what="Today's entry"
          onRetry={() => {
            setLoadState("loading");
            setLoadAttempt((n) => n + 1);
          }}
        />
      )}

      <Card className="relative p-6">
        <div className="mb-4 flex items-center gap-2">
          <EmojiIcon
            emoji="📔"
            useMonochromeIcons={mono}
            size={24}
            className={mono ? "text-primary" : undefined}
          />
          <h3 className="text-2xl">Journal</h3>
          {canUseAi && (
            <Button
              variant="ghost"
              className="ml-auto"
              disabled={aiAction === "autofill"}
              onClick={() => void autofill()}
            >
              {aiAction === "autofill" ? (
                <Loader2 className="size-4 animate-spin" />
              ) : (
                <Sparkles className="size-4" />
              )}
              Autofill other fields
            </Button>
          )}
        </div>
        {aiAction !== null && (
          <div className="absolute inset-0 z-10 flex items-center justify-center">
            <Loader2
              aria-label="AI is working"
              className="size-12 animate-spin text-primary"
            />
          </div>
        )}
        <LiveMarkdownEditor
          id="journal-editor"
          rows={12}
          placeholder="Write about your day, thoughts, feelings... (Supports markdown: **bold**, *italic*, # headers, - lists)"
          value={fields.journal}
          onChange={ops.setJournal}
          onFocus={() => ops.openZen(false)}
          readOnly={!editable}
          className={
            aiAction !== null ? "animate-pulse-slow opacity-60" : undefined
          }
        />
      </Card>

      <div className="grid grid-cols-1 gap-6 md:grid-cols-3">
        {FIELDS.filter(({ field }) => settings.fieldVisibility[field]).map(
          ({ field, emoji, title, placeholder }) => (
            <Card key={field} className="p-4">
              <div className="flex items-center gap-2">
                <EmojiIcon emoji={emoji} useMonochromeIcons={mono} size={20} />
                <h3 className="text-lg">{title}</h3>
                {fields[field].trim() !== "" && (
                  <span
                    aria-label={`${title} filled`}
                    className="ml-auto flex size-6 shrink-0 items-center justify-center rounded-full bg-primary text-xs text-primary-foreground"
                  >
                    ✓
                  </span>
                )}
              </div>
              <div className="my-3 h-px bg-border" />
              <Textarea
                id={field}
                aria-label={title}
                placeholder={placeholder}
                value={fields[field]}
                readOnly={!editable}
                onChange={(event) =>
                  ops.fieldSetters[field](event.target.value)
                }
                className={joinClassNames(
                  "min-h-[120px] resize-none border-0 p-0 shadow-none focus:shadow-none focus:ring-0 focus-visible:shadow-none",
                )}
              />
            </Card>
          ),
        )}
      </div>
    </div>
  );
}
