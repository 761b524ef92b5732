import { type Ref, useCallback, useEffect, useImperativeHandle } from "react";
import { formatLongDay } from "@/lib/dates";
import { aiReady } from "@/shared/ai/actions";
import { JournalCard } from "@/shared/journal/JournalCard";
import { LoadFailedNotice } from "@/shared/journal/LoadFailedNotice";
import { useSettings } from "@/shared/settings/SettingsProvider";
import type { AppSettings } from "@/shared/settings/settings";
import { useZenSession } from "@/shared/zen/ZenSession";
import { FIELDS, FieldCard } from "./FieldCard";
import { quoteOfTheDay } from "./quotes";
import { SaveStatusLine } from "./SaveStatusLine";
import { useTodayAi } from "./useTodayAi";
import { useTodayEntry } from "./useTodayEntry";

const ZEN_ON_MOUNT_DELAY_MS = 200;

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
  const {
    open: openZen,
    refreshDay: refreshZen,
    source: zenSource,
  } = useZenSession();
  const entry = useTodayEntry({ onEntryChange, openZen, refreshZen });
  const { day, fields, loadState, ops, save } = entry;
  const openZenOnToday = entry.enterJournalZenMode;
  const editable = loadState === "ready";
  // With the zen writer open its keys act on the text the user sees; the
  // view beneath stays out, so one key press starts one action.
  const todayAi = useTodayAi({
    ai,
    keysActive: editable && zenSource === null,
    ops,
  });
  const { presetRunning } = todayAi;

  // While a preset rewrites the journal it can't be edited, in the view or
  // in a zen writer opened on it: the answer would replace what was typed.
  const enterJournalZenMode = useCallback(() => {
    if (!presetRunning) openZenOnToday();
  }, [presetRunning, openZenOnToday]);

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
      ops.openZenWriter();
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

  const mono = settings.useMonochromeIcons;

  return (
    <div className="container relative mx-auto max-w-5xl space-y-6 py-6">
      <SaveStatusLine status={entry.status} />

      <header className="space-y-2 text-center">
        <h2 className="font-serif text-4xl font-bold">{formatLongDay(day)}</h2>
        <p className="text-xl font-light italic text-muted-foreground">
          {quoteOfTheDay()}
        </p>
      </header>

      {loadState === "failed" && (
        <LoadFailedNotice what="Today's entry" onRetry={entry.retry} />
      )}

      <JournalCard
        size="large"
        useMonochromeIcons={mono}
        editorId="journal-editor"
        rows={12}
        placeholder="Write about your day, thoughts, feelings... (Supports markdown: **bold**, *italic*, # headers, - lists)"
        value={fields.journal}
        onChange={ops.setJournal}
        onFocus={() => {
          if (!presetRunning) ops.openZenWriter();
        }}
        readOnly={!editable || presetRunning}
        autofill={
          editable && aiReady(ai, fields.journal)
            ? {
                label: "Autofill other fields",
                running: todayAi.autofilling,
                onClick: () => void todayAi.autofill(),
              }
            : undefined
        }
        busy={todayAi.action !== null}
      />

      <div className="grid grid-cols-1 gap-6 md:grid-cols-3">
        {FIELDS.filter(({ field }) => settings.fieldVisibility[field]).map(
          (card) => (
            <FieldCard
              key={card.field}
              {...card}
              value={fields[card.field]}
              onChange={ops.fieldSetters[card.field]}
              readOnly={!editable}
              useMonochromeIcons={mono}
            />
          ),
        )}
      </div>
    </div>
  );
}
