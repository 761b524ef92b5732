import { describe, expect, it } from "vitest";
import { installFakeBridge } from "@/test/fakeBridge";
import { checkApiKeyStatus, executePrompt } from "./client";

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
