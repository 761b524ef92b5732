import { describe, expect, it } from "vitest";
import { installFakeBridge } from "@/test/fakeBridge";
import { checkApiKeyStatus } from "./client";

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
