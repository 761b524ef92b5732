import { useCallback, useState } from "react";

export type SaveStatus = "idle" | "saving" | "saved" | "error";

const SAVED_SHOWN_MS = 2000;
const ERROR_SHOWN_MS = 3000;

/** A save's state for the status line: "saving", then "saved" or "error" for a while. */
export function useSaveStatus() {
  const [status, setStatus] = useState<SaveStatus>("idle");

  const track = useCallback((done: Promise<unknown>) => {
    setStatus("saving");
    done.then(
      () => {
        setStatus("saved");
        setTimeout(() => setStatus("idle"), SAVED_SHOWN_MS);
      },
      () => {
        setStatus("error");
        setTimeout(() => setStatus("idle"), ERROR_SHOWN_MS);
      },
    );
  }, []);

  return { status, track };
}
