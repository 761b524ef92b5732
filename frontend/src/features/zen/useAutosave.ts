import { useCallback, useEffect, useRef } from "react";

export interface AutosaveOptions {
  delay: number;
  onSave: (text: string) => Promise<void> | void;
  /** Hears of a failed save that a timer started. */
  onError?: (error: unknown) => void;
}

/**
 * One restartable timer that saves a text `delay` ms after the last change.
 * A text equal to the one the timer saved last starts no timer; nothing is
 * saved once the component has gone away.
 */
export function useAutosave({ delay, onSave, onError }: AutosaveOptions) {
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const lastSaved = useRef("");
  const mounted = useRef(true);
  const latest = useRef({ onSave, onError });
  useEffect(() => {
    latest.current = { onSave, onError };
  });

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      clearTimeout(timer.current);
    };
  }, []);

  const save = useCallback(async (text: string) => {
    if (mounted.current) await latest.current.onSave(text);
  }, []);

  const scheduleAutosave = useCallback(
    (text: string) => {
      clearTimeout(timer.current);
      timer.current = undefined;
      if (text === lastSaved.current) return;
      timer.current = setTimeout(() => {
        timer.current = undefined;
        lastSaved.current = text;
        save(text).catch((error: unknown) => latest.current.onError?.(error));
      }, delay);
    },
    [delay, save],
  );

  /** Saves at once; rejects when the save fails. */
  const forceSave = useCallback(
    (text: string) => {
      clearTimeout(timer.current);
      timer.current = undefined;
      return save(text);
    },
    [save],
  );

  return { scheduleAutosave, forceSave };
}
