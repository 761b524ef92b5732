import { useEffect } from "react";
import { subscribeEvent } from "@/lib/events";

const QUICK_ACCESS_EVENT = "quick-journal-access";

/**
 * While `shortcut` is not blank, answers every "quick-journal-access" event
 * of the back end (one per press and one per release of the global shortcut)
 * with `onShortcutTriggered`.
 */
export function useQuickAccessShortcut(
  shortcut: string,
  onShortcutTriggered: () => void,
): void {
  useEffect(() => {
    if (shortcut.trim() === "") return;
    console.log(`Global shortcut configured: ${shortcut}`);
    console.log("To manually set up this shortcut:");
    console.log(
      "1. On macOS: Use System Preferences > Keyboard > Shortcuts > App Shortcuts",
    );
    console.log("2. On Windows: Use third-party tools like AutoHotkey");
    console.log(
      "3. On Linux: Use your desktop environment's keyboard shortcut settings",
    );
    console.log(
      "4. Set the shortcut to run: trigger_quick_journal_access command",
    );
    return subscribeEvent(
      QUICK_ACCESS_EVENT,
      () => onShortcutTriggered(),
      "quick-access",
    );
  }, [shortcut, onShortcutTriggered]);
}
