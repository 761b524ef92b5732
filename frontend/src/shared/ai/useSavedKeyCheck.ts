import { useEffect, useRef } from "react";
import { useSettings } from "@/shared/settings/SettingsProvider";
import { checkApiKeyStatus } from "./client";

/**
 * Brings the stored `hasSavedKey` in line with the keychain once, when the
 * page starts: the keychain may have gained or lost the key since the flag
 * was stored. A failed check leaves the flag as it is.
 */
export function useSavedKeyCheck(): void {
  const { settings, updateAiSettings } = useSettings();
  const believed = useRef(settings.ai.hasSavedKey);
  useEffect(() => {
    believed.current = settings.ai.hasSavedKey;
  });

  useEffect(() => {
    let cancelled = false;
    checkApiKeyStatus()
      .then((hasKey) => {
        if (!cancelled && hasKey !== believed.current) {
          updateAiSettings({ hasSavedKey: hasKey });
        }
      })
      .catch(() => {});
    return () => {
      cancelled = true;
    };
  }, [updateAiSettings]);
}
