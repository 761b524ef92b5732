import {
  act,
  cleanup,
  render,
  renderHook,
  screen,
} from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeTimersPerTest, tick } from "@/test/clock";
import { FakeCloud, FakeDevice, SALT, installFakeSync } from "@/test/fakeSync";
import { storeSettings, storedSettings } from "@/test/settingsHarness";
import { SettingsProvider } from "@/shared/settings/SettingsProvider";
import { SyncProvider, WINDOW_FOCUSED_EVENT, useSync } from "./SyncProvider";

const DEVICE_ID = "11111111-1111-4111-8111-111111111111";

function Probe() {
  const { status, startAutoSync } = useSync();
  return (
    <>
      <p>{status.isRunning ? "running" : "stopped"}</p>
      <button onClick={() => void startAutoSync("pass")}>start</button>
    </>
  );
}

function renderProvider() {
  const fake = installFakeSync(
    new FakeCloud(),
    new FakeDevice({ salt: SALT, deviceId: DEVICE_ID }),
  );
  render(
    <SettingsProvider>
      <SyncProvider>
        <Probe />
      </SyncProvider>
    </SettingsProvider>,
  );
  return fake;
}

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
});
afterEach(async () => {
  // Unmounted while the bridge is still there, so the event is let go quietly.
  cleanup();
  await Promise.resolve();
  vi.restoreAllMocks();
});

describe("SyncProvider", () => {
  fakeTimersPerTest(new Date("2025-05-01T08:00:00.000Z"));

  it("starts nothing at program start, even with sync enabled in the settings", async () => {
    storeSettings({ sync: { enabled: true } });
    const fake = renderProvider();
    fake.bridge.emit(WINDOW_FOCUSED_EVENT, null);
    await tick(400_000);
    expect(screen.getByText("stopped")).toBeInTheDocument();
    expect(fake.bridge.calls).toEqual([]);
    expect(storedSettings().sync.enabled).toBe(true);
  });

  it("a focus of the window brings a pass; its time goes into the settings", async () => {
    const fake = renderProvider();
    await act(async () => screen.getByText("start").click());
    await tick(10_000);
    expect(fake.callsOf("get_changes_from_database")).toHaveLength(1);
    expect(storedSettings().sync.lastSyncAt).toBe("2025-05-01T08:00:10.000Z");
    expect(fake.callsOf("cloudkit_ensure_target")[0].target).toEqual(
      expect.objectContaining({ identifier: "iCloud.com.tavrin.journal" }),
    );

    await tick(20_000);
    fake.bridge.emit(WINDOW_FOCUSED_EVENT, null);
    await tick(9_999);
    expect(fake.callsOf("get_changes_from_database")).toHaveLength(1);
    await tick(1);
    expect(fake.callsOf("get_changes_from_database")).toHaveLength(2);
    expect(storedSettings().sync.lastSyncAt).toBe("2025-05-01T08:00:40.000Z");
  });
});

it("useSync outside the provider says where it belongs", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  expect(() => renderHook(() => useSync())).toThrow(
    "useSync must be used within a SyncProvider",
  );
});
