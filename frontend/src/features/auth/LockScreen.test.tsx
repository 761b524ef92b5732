import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { Toaster } from "@/components/ui/toaster";
import { type FakeBridge, installFakeBridge } from "@/test/fakeBridge";
import { LockScreen } from "./LockScreen";

const flush = () => act(async () => {});

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

describe("LockScreen", () => {
  function renderLock() {
    const onUnlocked = vi.fn();
    render(
      <>
        <LockScreen onUnlocked={onUnlocked} />
        <Toaster />
      </>,
    );
    return onUnlocked;
  }
  const button = () =>
    screen.getByRole("button", { name: /Unlock with Touch ID|Authenticating/ });

  it("shows its texts and unlocks through the owner check", async () => {
    let answer: (value: unknown) => void = () => {};
    bridge.handle(
      "auth_unlock",
      () => new Promise((resolve) => (answer = resolve)),
    );
    const onUnlocked = renderLock();
    expect(screen.getByText("Unlock Tavrin")).toBeVisible();
    expect(
      screen.getByText("Use Touch ID to unlock your encrypted journal"),
    ).toBeVisible();
    expect(
      screen.getByText("Touch the fingerprint sensor to continue"),
    ).toBeVisible();

    fireEvent.click(button());
    await flush();
    expect(button()).toBeDisabled();
    expect(button()).toHaveTextContent("Authenticating...");
    fireEvent.click(button());
    await act(async () => answer({ success: true, data: { unlocked: true } }));
    expect(onUnlocked).toHaveBeenCalledTimes(1);
    expect(bridge.calls.filter((c) => c.cmd === "auth_unlock")).toHaveLength(1);
  });

  it.each([
    [
      "the back end's text",
      {
        success: false,
        error: "Biometric authentication failed: Request dismissed",
        code: "AUTH_FAILED",
      },
      "Biometric authentication failed: Request dismissed",
    ],
    [
      "a fallback for an empty text",
      { success: false, error: "", code: "AUTH_FAILED" },
      "Failed to authenticate with Touch ID",
    ],
  ])("a refused unlock shows %s and stays", async (_name, envelope, text) => {
    bridge.handle("auth_unlock", () => envelope);
    const onUnlocked = renderLock();
    fireEvent.click(button());
    await flush();
    expect(screen.getByText("Authentication Failed")).toBeVisible();
    expect(screen.getByText(text)).toBeVisible();
    expect(onUnlocked).not.toHaveBeenCalled();
    expect(button()).toBeEnabled();
    expect(button()).toHaveTextContent("Unlock with Touch ID");
  });
});
