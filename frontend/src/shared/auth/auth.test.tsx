import { act, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  type CommandHandler,
  type FakeBridge,
  installFakeBridge,
  ok,
} from "@/test/fakeBridge";
import { AuthProvider, useAuth } from "./AuthProvider";
import { startEarlyAuthCheck, takeEarlyAuthCheck } from "./earlyAuthCheck";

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

  describe("with the check sent as the page started", () => {
    const renderProbe = () =>
      render(
        <AuthProvider>
          <Probe />
        </AuthProvider>,
      );
    const checks = () =>
      bridge.calls.filter((c) => c.cmd === "auth_check_configured");

    it("an answer already here decides the first render", async () => {
      bridge.handle("auth_check_configured", ok({ configured: true }));
      startEarlyAuthCheck();
      await flush();
      renderProbe();
      expect(
        screen.getByText(
          JSON.stringify({
            isUnlocked: false,
            isAuthConfigured: true,
            isLoading: false,
          }),
        ),
      ).toBeInTheDocument();
      await flush();
      expect(checks()).toHaveLength(1);
    });

    it("an answer still on its way is waited for, not asked again", async () => {
      bridge.handle("auth_check_configured", ok({ configured: false }));
      bridge.delay("auth_check_configured", 20);
      startEarlyAuthCheck();
      renderProbe();
      expect(screen.getByText(/"isLoading":true/)).toBeInTheDocument();
      expect(
        await screen.findByText(
          JSON.stringify({
            isUnlocked: true,
            isAuthConfigured: false,
            isLoading: false,
          }),
        ),
      ).toBeInTheDocument();
      expect(checks()).toHaveLength(1);
    });

    it("a failed early check opens the journal and is logged", async () => {
      const error = vi.spyOn(console, "error").mockImplementation(() => {});
      bridge.handle("auth_check_configured", () => {
        throw new Error("bridge gone");
      });
      startEarlyAuthCheck();
      await flush();
      renderProbe();
      await flush();
      expect(screen.getByText(/"isUnlocked":true/)).toBeInTheDocument();
      expect(error).toHaveBeenCalledWith(
        "Failed to check auth configuration:",
        expect.any(Error),
      );
      error.mockRestore();
    });

    it("is taken once: a later provider asks again", async () => {
      bridge.handle("auth_check_configured", ok({ configured: true }));
      startEarlyAuthCheck();
      await flush();
      renderProbe().unmount();
      expect(takeEarlyAuthCheck()).toBeNull();
      renderProbe();
      await flush();
      expect(checks()).toHaveLength(2);
    });
  });

  it("useAuth outside the provider says where it belongs", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => render(<Probe />)).toThrow(
      "useAuth must be used within an AuthProvider",
    );
    error.mockRestore();
  });
});
