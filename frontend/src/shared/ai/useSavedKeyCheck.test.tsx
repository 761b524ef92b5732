import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { describe, expect, it } from "vitest";
import {
  SettingsProvider,
  useSettings,
} from "@/shared/settings/SettingsProvider";
import { type CommandHandler, installFakeBridge } from "@/test/fakeBridge";
import { storeSettings, storedSettings } from "@/test/settingsHarness";
import { useSavedKeyCheck } from "./useSavedKeyCheck";

const wrapper = ({ children }: { children: ReactNode }) => (
  <SettingsProvider>{children}</SettingsProvider>
);

/** The check over stored AI settings, the keychain answering through `keyStatus`. */
function renderCheck(ai: Record<string, unknown>, keyStatus: CommandHandler) {
  storeSettings({ ai });
  const bridge = installFakeBridge({ ai_key_status: keyStatus });
  const { result } = renderHook(
    () => {
      useSavedKeyCheck();
      return useSettings();
    },
    { wrapper },
  );
  return { bridge, result };
}

describe("the saved key check", () => {
  it("corrects hasSavedKey from the key status, keeping changes made meanwhile", async () => {
    let answer!: (hasKey: boolean) => void;
    const { bridge, result } = renderCheck(
      {},
      () =>
        new Promise((resolve) => {
          answer = (hasKey) => resolve({ success: true, data: { hasKey } });
        }),
    );
    await waitFor(() => expect(bridge.calls).toHaveLength(1));
    act(() => result.current.updateAiSettings({ model: "gemini-2.5-pro" }));
    await act(async () => answer(true));

    expect(result.current.settings.ai.hasSavedKey).toBe(true);
    expect(result.current.settings.ai.model).toBe("gemini-2.5-pro");
    expect(storedSettings().ai.hasSavedKey).toBe(true);
    expect(bridge.calls).toEqual([{ cmd: "ai_key_status", args: {} }]);
  });

  it("turns a stored hasSavedKey off when the keychain holds no key", async () => {
    const { result } = renderCheck(
      { enabled: true, hasSavedKey: true },
      () => ({
        success: true,
        data: { hasKey: false },
      }),
    );
    await waitFor(() =>
      expect(result.current.settings.ai.hasSavedKey).toBe(false),
    );
    expect(result.current.settings.ai.enabled).toBe(true);
    expect(storedSettings().ai.hasSavedKey).toBe(false);
  });

  it.each([
    ["a failed envelope", () => ({ success: false, error: "no keychain" })],
    [
      "a rejected call",
      () => {
        throw new Error("unknown command");
      },
    ],
  ])("keeps the stored flag after %s", async (_case, handler) => {
    const { bridge, result } = renderCheck({ hasSavedKey: true }, handler);
    await waitFor(() => expect(bridge.calls).toHaveLength(1));
    await act(async () => {});
    expect(result.current.settings.ai.hasSavedKey).toBe(true);
  });
});
