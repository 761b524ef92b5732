import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toDateKey } from "@/lib/dates";
import { reportSaveFailure } from "@/lib/errors";
import type { ShortFields } from "@/shared/ai/actions";
import {
  type DayFields,
  EMPTY_FIELDS,
  asTypedPayload,
  loadDay,
} from "@/shared/journal/daySaver";
import { useDaySaver } from "@/shared/journal/useDaySaver";
import type { ZenSource } from "@/shared/zen/ZenSession";
import { type SaveStatus, useSaveStatus } from "./useSaveStatus";

const AUTOSAVE_DELAY_MS = 2000;
const DAY_CHECK_INTERVAL_MS = 600_000;

export type LoadState = "loading" | "ready" | "failed";

/**
 * Today's entry: the day on the clock, its four texts, their loading and
 * saving (2 s after the last change, at once on `save`), the move to the
 * next day when the date changes, and the texts a sync brings. `openZen`
 * opens the zen writer on a source; `refreshZen` shows it a day's journal as
 * a sync left it.
 */
export function useTodayEntry({
  onEntryChange,
  openZen,
  refreshZen,
}: {
  onEntryChange?: () => void;
  openZen: (source: ZenSource) => void;
  refreshZen: (day: string, journal: string) => void;
}) {
  const [day, setDay] = useState(() => toDateKey(new Date()));
  const shownDay = useRef(day);
  const [fields, setFields] = useState<DayFields>(EMPTY_FIELDS);
  const [loadState, setLoadState] = useState<LoadState>("loading");
  const [loadAttempt, setLoadAttempt] = useState(0);
  const manual = useSaveStatus();
  const auto = useSaveStatus();
  // The zen writer asked for before the day had loaded.
  const zenRequested = useRef(false);

  const saver = useDaySaver({
    delay: AUTOSAVE_DELAY_MS,
    toPayload: asTypedPayload,
    onSaved: () => onEntryChange?.(),
    onAutosave: (done) => {
      auto.track(done);
      done.catch((error: unknown) => {
        console.error("[today-view] Autosave error:", error);
      });
    },
    onLeaveError: (error) =>
      reportSaveFailure("[today-view] Save on leaving failed", error),
    shownDays: () => [shownDay.current],
    onRefreshed: (date, refreshed) => {
      if (shownDay.current === date) setFields(refreshed);
      refreshZen(date, refreshed.journal);
    },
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
      const journal = () => saver.fields(date).journal;
      const zenSave = async (text: string) => {
        change(date, { journal: text });
        await saver.flush(date);
      };
      /** Opens the zen writer on the day's journal; not while it cannot be edited. */
      const openZenWriter = () => {
        if (!saver.canEdit(date)) return;
        openZen({
          text: journal(),
          day: date,
          setText: setJournal,
          save: zenSave,
          fieldSetters,
          fieldGetters,
        });
      };
      return { setJournal, fieldSetters, fieldGetters, journal, openZenWriter };
    },
    [change, saver, openZen],
  );
  const ops = useMemo(() => operationsFor(day), [operationsFor, day]);
  const latestOperationsFor = useRef(operationsFor);
  useEffect(() => {
    latestOperationsFor.current = operationsFor;
  });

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
          latestOperationsFor.current(day).openZenWriter();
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
  }, [day, loadAttempt, saver, checkDay]);

  useEffect(() => {
    const interval = setInterval(checkDay, DAY_CHECK_INTERVAL_MS);
    window.addEventListener("focus", checkDay);
    return () => {
      clearInterval(interval);
      window.removeEventListener("focus", checkDay);
    };
  }, [checkDay]);

  const retry = useCallback(() => {
    setLoadState("loading");
    setLoadAttempt((n) => n + 1);
  }, []);

  const { track: trackManual } = manual;
  const save = useCallback(async () => {
    const date = shownDay.current;
    if (!saver.canEdit(date)) return;
    const done = saver.flush(date, { force: true });
    trackManual(done);
    try {
      await done;
    } catch (error) {
      reportSaveFailure("[today-view] Save error", error);
    }
  }, [saver, trackManual]);

  /** Opens the zen writer on today's journal, once it has loaded. */
  const enterJournalZenMode = useCallback(() => {
    // Opening before the day has loaded would hand the writer an empty text.
    if (saver.canEdit(shownDay.current)) {
      operationsFor(shownDay.current).openZenWriter();
    } else {
      zenRequested.current = true;
    }
  }, [saver, operationsFor]);

  const status: SaveStatus =
    manual.status !== "idle"
      ? manual.status
      : auto.status !== "idle"
        ? auto.status
        : "idle";

  return {
    day,
    fields,
    loadState,
    retry,
    ops,
    save,
    status,
    enterJournalZenMode,
  };
}
