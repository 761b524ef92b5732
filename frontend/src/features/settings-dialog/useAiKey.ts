import { useCallback, useEffect, useRef, useState } from "react";
import { errorMessage } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { isBlank } from "@/shared/ai/actions";
import { checkApiKeyStatus, clearApiKey, saveApiKey } from "@/shared/ai/client";
import { useSettings } from "@/shared/settings/SettingsProvider";

/**
 * The AI tab's key: whether one is stored (false until the keychain has
 * answered), saving it and clearing it. Each showing of the tab asks the
 * keychain once; a key found there turns `hasSavedKey` on, never off.
 */
export function useAiKey() {
  const { settings, updateAiSettings } = useSettings();
  const [stored, setStored] = useState(false);
  const [saving, setSaving] = useState(false);
  const believed = useRef(settings.ai.hasSavedKey);
  useEffect(() => {
    believed.current = settings.ai.hasSavedKey;
  });

  useEffect(() => {
    let shown = true;
    checkApiKeyStatus().then(
      (hasKey) => {
        if (!shown) return;
        setStored(hasKey);
        if (hasKey && !believed.current) {
          updateAiSettings({ hasSavedKey: true });
        }
      },
      (error: unknown) => {
        console.error("[AiSettings] Failed to check key status:", error);
      },
    );
    return () => {
      shown = false;
    };
  }, [updateAiSettings]);

  /** Stores `key` as typed; resolves with whether it was stored. */
  const save = useCallback(
    async (key: string): Promise<boolean> => {
      if (isBlank(key)) {
        toast({
          title: "API Key Required",
          description: "Please enter an API key",
          variant: "destructive",
        });
        return false;
      }
      setSaving(true);
      try {
        await saveApiKey(key);
        setStored(true);
        updateAiSettings({ hasSavedKey: true, enabled: true });
        toast({
          title: "Success",
          description: "API key saved securely. AI features are now enabled!",
        });
        return true;
      } catch (error) {
        toast({
          title: "Failed to Save Key",
          description: errorMessage(error),
          variant: "destructive",
        });
        return false;
      } finally {
        setSaving(false);
      }
    },
    [updateAiSettings],
  );

  const clear = useCallback(async () => {
    try {
      await clearApiKey();
      setStored(false);
      updateAiSettings({ hasSavedKey: false, enabled: false });
      toast({
        title: "API Key Cleared",
        description: "Your API key has been removed",
      });
    } catch (error) {
      toast({
        title: "Failed to Clear Key",
        description: errorMessage(error),
        variant: "destructive",
      });
    }
  }, [updateAiSettings]);

  return { stored, saving, save, clear };
}
