import { useCallback, useEffect, useRef, useState } from "react";
import { useSettings } from "@/shared/settings/SettingsProvider";
import type { UsageTracking } from "@/shared/settings/settings";
import {
  RATING_DUE_DAYS,
  RATING_OPEN_DELAY_MS,
  utcDayKey,
  utcDayKeyWeekAfter,
  wholeDaysSince,
} from "./usage";

const usage = (fields: Partial<UsageTracking>) => fields as UsageTracking;

/**
 * Whether the first-run tour is due, and the answer to give when it is
 * finished or skipped: the rating countdown then starts again from today.
 */
export function useOnboarding() {
  const { settings, updateSettings } = useSettings();
  const completeOnboarding = useCallback(() => {
    updateSettings({
      usageTracking: usage({
        hasCompletedOnboarding: true,
        firstLaunchDate: utcDayKey(new Date()),
      }),
    });
  }, [updateSettings]);
  return {
    showOnboarding: !settings.usageTracking.hasCompletedOnboarding,
    completeOnboarding,
  };
}

/**
 * The rating prompt's open flag and answers. Every change of the settings runs
 * the countdown check again; a check that finds the prompt due opens it a
 * little later.
 */
export function useRatingPrompt() {
  const { settings, updateSettings } = useSettings();
  const [open, setOpen] = useState(false);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());

  useEffect(() => {
    const pending = timers.current;
    return () => {
      pending.forEach(clearTimeout);
      pending.clear();
    };
  }, []);

  useEffect(() => {
    const { hasShownRatingPrompt, firstLaunchDate } = settings.usageTracking;
    if (hasShownRatingPrompt) return;
    const now = new Date();
    if (!firstLaunchDate) {
      updateSettings({
        usageTracking: usage({ firstLaunchDate: utcDayKey(now) }),
      });
      return;
    }
    if (wholeDaysSince(firstLaunchDate, now) >= RATING_DUE_DAYS) {
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        setOpen(true);
      }, RATING_OPEN_DELAY_MS);
      timers.current.add(timer);
    }
  }, [settings, updateSettings]);

  const answered = useCallback(() => {
    updateSettings({ usageTracking: usage({ hasShownRatingPrompt: true }) });
  }, [updateSettings]);

  const onRemindLater = useCallback(() => {
    updateSettings({
      usageTracking: usage({ firstLaunchDate: utcDayKeyWeekAfter(new Date()) }),
    });
  }, [updateSettings]);

  return {
    open,
    onOpenChange: setOpen,
    onRate: answered,
    onRemindLater,
    onDismiss: answered,
  };
}
