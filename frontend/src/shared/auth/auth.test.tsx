import { act, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  type CommandHandler,
  type FakeBridge,
  installFakeBridge,
  ok,
} from "@/test/fakeBridge";
import { AuthProvider, useAuth } from "./AuthProvider";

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
