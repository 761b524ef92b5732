import { useEffect, useRef, useState } from "react";
import { CommandError, invoke } from "@/lib/commands";
import { reportFailure } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { useSettings } from "@/shared/settings/SettingsProvider";
import {
  formatKeyCombination,
  isModifierHeld,
  namesModifier,
} from "./shortcutKeys";

/**
 * The quick-access shortcut's field: capturing a combination from the keys
 * and registering it on Save, or typing one by hand, which stores it as it
 * is typed. The stored shortcut is registered again whenever the tab is shown.
 */
export function useShortcutCapture(isOpen: boolean) {
  const { settings, updateShortcutSettings } = useSettings();
  const stored = settings.shortcuts.openAppAndFocusToday;
  const [capturing, setCapturing] = useState(false);
  const [captured, setCaptured] = useState("");
  // Text typed by hand that is not stored (yet): shown until the field loses focus.
  const [draft, setDraft] = useState<string | null>(null);
  // The back end's refusal of a text typed by hand; it is said only while
  // that text is the stored one.
  const typedByHand = useRef<string | null>(null);
  const [refusal, setRefusal] = useState<{
    text: string;
    reason: string;
  } | null>(null);

  useEffect(() => {
    if (!isOpen || stored.trim() === "") return;
    invoke("register_global_shortcut", { shortcut: stored }).then(
      () => setRefusal((r) => (r?.text === stored ? null : r)),
      (error: unknown) => {
        console.error("Failed to register existing shortcut:", error);
        if (error instanceof CommandError && typedByHand.current === stored) {
          setRefusal({
            text: stored,
            reason: error.message || "Unknown error occurred",
          });
        }
      },
    );
  }, [isOpen, stored]);

  useEffect(() => {
    if (!capturing) return;
    // On the window in the capture phase, so this sees every key first and
    // neither the app's key map nor the dialog's Escape ever does.
    const onKeyDown = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (event.key === "Escape") {
        setCapturing(false);
        setCaptured("");
        return;
      }
      if (!isModifierHeld(event)) return;
      setCaptured(formatKeyCombination(event));
    };
    window.addEventListener("keydown", onKeyDown, true);
    return () => window.removeEventListener("keydown", onKeyDown, true);
  }, [capturing]);

  const startCapture = () => {
    setDraft(null);
    setCaptured("");
    setCapturing(true);
  };

  const endCapture = () => {
    setCapturing(false);
    setCaptured("");
  };

  const save = async () => {
    if (captured === "") return;
    try {
      await invoke("register_global_shortcut", { shortcut: captured });
      updateShortcutSettings({ openAppAndFocusToday: captured });
      toast({
        title: "Global shortcut registered",
        description: `System-wide shortcut set to: ${captured}`,
      });
    } catch (error) {
      if (error instanceof CommandError) {
        toast({
          variant: "destructive",
          title: "Failed to register shortcut",
          description: error.message || "Unknown error occurred",
        });
      } else {
        reportFailure("Failed to register global shortcut", error);
      }
    }
    endCapture();
  };

  // A text without a modifier would grab a bare key system-wide, so typing
  // by hand stores only texts that name one (or the empty text).
  const typeByHand = (text: string) => {
    setDraft(text);
    if (text.trim() === "" || namesModifier(text)) {
      typedByHand.current = text;
      updateShortcutSettings({ openAppAndFocusToday: text });
    }
  };

  // With nothing stored the field is empty, its placeholder saying so, so
  // that typing by hand starts from nothing.
  const fieldText = capturing
    ? captured || "Listening for keys..."
    : (draft ?? stored);
  const refused =
    !capturing &&
    draft !== null &&
    draft.trim() !== "" &&
    !namesModifier(draft);
  const backEndRefused =
    !capturing && !refused && refusal !== null && refusal.text === stored;

  return {
    fieldText,
    capturing,
    /** The typed text names no modifier, so it was not stored. */
    refused,
    /** Why the back end refused the stored text typed by hand, if it did. */
    refusalReason: backEndRefused ? refusal.reason : null,
    startCapture,
    endCapture,
    save,
    typeByHand,
    /** Lets go of a typed text that was not stored. */
    dropDraft: () => setDraft(null),
  };
}
