import { describe, expect, it } from "vitest";
import { installFakeBridge } from "@/test/fakeBridge";
import {
  checkApiKeyStatus,
  clearApiKey,
  executePrompt,
  saveApiKey,
} from "./client";

describe("saveApiKey and clearApiKey", () => {
  it("send the key as typed, and nothing to clear", async () => {
    const bridge = installFakeBridge({
      ai_save_api_key: () => ({ success: true, data: { saved: true } }),
      ai_clear_api_key: () => ({ success: true, data: { cleared: true } }),
    });
    await saveApiKey(" sk-1 ");
    await clearApiKey();
    expect(bridge.calls).toEqual([
      { cmd: "ai_save_api_key", args: { apiKey: " sk-1 " } },
      { cmd: "ai_clear_api_key", args: {} },
    ]);
  });

  it.each([
    ["saveApiKey", saveApiKey, "ai_save_api_key", "Failed to save API key"],
    ["clearApiKey", clearApiKey, "ai_clear_api_key", "Failed to clear API key"],
  ])(
    "%s fails with the envelope's text, else its own",
    async (_name, call, cmd, fallback) => {
      const bridge = installFakeBridge({
        [cmd]: () => ({
          success: false,
          code: "X",
          error: "Keychain error: no",
        }),
      });
      await expect(call("k")).rejects.toThrow("Keychain error: no");
      bridge.handle(cmd, () => ({ success: false, code: "X" }));
      await expect(call("k")).rejects.toThrow(fallback);
      // A call the command layer refuses passes through as it came.
      bridge.handle(cmd, () => {
        throw "missing key apiKey";
      });
      await expect(call("k")).rejects.toBe("missing key apiKey");
    },
  );
});

describe("checkApiKeyStatus", () => {
  it.each([
    [{ success: true, data: { hasKey: true } }, true],
    [{ success: true, data: { hasKey: false } }, false],
    [{ success: true, data: {} }, false],
  ])("reads %j as %s", async (answer, expected) => {
    installFakeBridge({ ai_key_status: () => answer });
    await expect(checkApiKeyStatus()).resolves.toBe(expected);
  });

  it.each([
    [{ success: false, error: "Keychain locked" }, "Keychain locked"],
    [{ success: false }, "Failed to check key status"],
  ])("fails on %j", async (answer, message) => {
    installFakeBridge({ ai_key_status: () => answer });
    await expect(checkApiKeyStatus()).rejects.toThrow(message);
  });
});

describe("executePrompt", () => {
  const request = { prompt: "p", provider: "gemini", model: "m" };

  it("sends the four keys, leaving out an absent base URL, and returns the text untrimmed", async () => {
    const bridge = installFakeBridge({
      ai_execute_prompt: () => ({ success: true, data: { response: " hi\n" } }),
    });
    await expect(executePrompt(request)).resolves.toBe(" hi\n");
    await executePrompt({ ...request, baseUrl: "http://127.0.0.1:9" });
    expect(bridge.calls.map((c) => c.args)).toEqual([
      request,
      { ...request, baseUrl: "http://127.0.0.1:9" },
    ]);
  });

  it.each([
    [{ success: true, data: {} }, ""],
    [{ success: true }, ""],
  ])("reads %j as the empty text", async (answer, expected) => {
    installFakeBridge({ ai_execute_prompt: () => answer });
    await expect(executePrompt(request)).resolves.toBe(expected);
  });

  it.each([
    [{ success: false, error: "Rate limited" }, "Rate limited"],
    [{ success: false, error: "" }, "Failed to execute prompt"],
  ])("fails on %j", async (answer, message) => {
    installFakeBridge({ ai_execute_prompt: () => answer });
    await expect(executePrompt(request)).rejects.toThrow(message);
  });
});
