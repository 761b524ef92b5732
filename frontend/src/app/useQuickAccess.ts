import { useCallback, useEffect } from "react";
import { CommandError, invoke } from "@/lib/commands";
import { useQuickAccessShortcut } from "@/features/quick-access/useQuickAccessShortcut";

/**
 * The system-wide quick-access shortcut: registered with the desktop while
 * it is not blank, and each of its events brings the window forward and
 * calls `bringTodayForward`.
 */
export function useQuickAccess(
  shortcut: string,
  bringTodayForward: () => void,
): void {
  const handle = useCallback(async () => {
    try {
      await invoke("focus_window");
    } catch (error) {
      // A window that answered, even with a failure, is there to write in.
      if (!(error instanceof CommandError)) {
        console.error("Failed to handle global shortcut:", error);
        return;
      }
    }
    bringTodayForward();
  }, [bringTodayForward]);
  const onTriggered = useCallback(() => void handle(), [handle]);
  useQuickAccessShortcut(shortcut, onTriggered);

  useEffect(() => {
    if (shortcut.trim() === "") return;
    invoke("register_global_shortcut", { shortcut }).then(
      () => console.log(`Global shortcut registered: ${shortcut}`),
      (error: unknown) =>
        console.error(
          "Failed to register global shortcut:",
          error instanceof CommandError ? error.message : error,
        ),
    );
  }, [shortcut]);
}
