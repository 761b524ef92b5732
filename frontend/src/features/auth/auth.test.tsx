import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { Toaster } from "@/components/ui/toaster";
import {
  type CommandHandler,
  type FakeBridge,
  installFakeBridge,
  ok,
} from "@/test/fakeBridge";
import { AuthProvider, useAuth } from "./AuthProvider";
import { LockScreen } from "./LockScreen";

const flush = () => act(async () => {});

function Probe() {
  const { isUnlocked, isAuthConfigured, isLoading } = useAuth();
  return <p>{JSON.stringify({ isUnlocked, isAuthConfigured, isLoading })}</p>;
}

let bridge: FakeBridge;
beforeEach(() => {
  bridge = installFakeBridge();
});

describe("AuthProvider", () => {
  const cases: Array<[string, CommandHandler, object]> = [
    [
      "a lock key keeps the journal locked",
      ok({ configured: true }),
      { isUnlocked: false, isAuthConfigured: true, isLoading: false },
    ],
    [
      "no lock key opens the journal",
      ok({ configured: false }),
      { isUnlocked: true, isAuthConfigured: false, isLoading: false },
    ],
    [
      "a failed check opens the journal",
      () => {
        throw new Error("bridge gone");
      },
      { isUnlocked: true, isAuthConfigured: false, isLoading: false },
    ],
  ];

  it.each(cases)("%s", async (_name, answer, state) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    bridge.handle("auth_check_configured", answer);
    render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    expect(
      screen.getByText(
        JSON.stringify({
          isUnlocked: false,
          isAuthConfigured: null,
          isLoading: true,
        }),
      ),
    ).toBeInTheDocument();
    await flush();
    expect(screen.getByText(JSON.stringify(state))).toBeInTheDocument();
    expect(
      bridge.calls.filter((c) => c.cmd === "auth_check_configured"),
    ).toHaveLength(1);
    error.mockRestore();
  });

  it("logs a failed check", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    bridge.handle("auth_check_configured", () => ({
      success: false,
      error: "keyring locked",
      code: "INTERNAL_ERROR",
    }));
    render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    await flush();
    expect(error).toHaveBeenCalledWith(
      "Failed to check auth configuration:",
      expect.objectContaining({ message: "keyring locked" }),
    );
    error.mockRestore();
  });

  it("useAuth outside the provider says where it belongs", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Probe />)).toThrow(
      "useAuth must be used within an AuthProvider",
    );
    error.mockRestore();
  });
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
