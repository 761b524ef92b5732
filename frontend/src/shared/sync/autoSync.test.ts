import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_SYNC_TARGET } from "@/shared/settings/settings";
import { AutoSync, type AutoSyncStatus } from "./autoSync";
import type { BaseSyncService, SyncResult } from "./syncService";

const START = new Date("2025-05-01T08:00:00.000Z");
const ok = { success: true, data: {} } as SyncResult<never>;
const failed = (error: string) => ({ success: false, error }) as const;

type Step = (
  passphrase: string,
  target: unknown,
) => Promise<SyncResult<unknown>>;

function fakeService() {
  const service = {
    isConfigured: vi.fn(async () => true),
    exportChanges: vi.fn<Step>(async () => ok),
    importChanges: vi.fn<Step>(async () => ok),
    // A pass is its export, then its import.
    syncPass: vi.fn(async (passphrase: string, target: unknown) => ({
      exported: await service.exportChanges(passphrase, target),
      imported: await service.importChanges(passphrase, target),
    })),
  };
  return service;
}

function setup() {
  const service = fakeService();
  const auto = new AutoSync(service as unknown as BaseSyncService);
  const statuses: AutoSyncStatus[] = [];
  auto.onStatusChange((status) => statuses.push(status));
  return { service, auto, statuses };
}

/** Moves the clock to `ms` after the start and lets the passes finish. */
const at = async (ms: number) => {
  await vi.advanceTimersByTimeAsync(START.getTime() + ms - Date.now());
};

let passTimes: number[];
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(START);
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  passTimes = [];
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Records the moment (ms after the start) of each export. */
function recordPasses(service: ReturnType<typeof fakeService>) {
  service.exportChanges.mockImplementation(async () => {
    passTimes.push(Date.now() - START.getTime());
    return ok;
  });
}

describe("start and stop", () => {
  it("a device without a sync configuration stays stopped", async () => {
    const { service, auto, statuses } = setup();
    service.isConfigured.mockResolvedValue(false);
    await expect(auto.start("pass", DEFAULT_SYNC_TARGET)).rejects.toThrow(
      "Sync not configured. Please set up sync first.",
    );
    expect(auto.getStatus()).toEqual({ isRunning: false, isPaused: false });
    expect(statuses).toEqual([]);
  });

  it("starts with a pass 10 s later; a second start does nothing", async () => {
    const { service, auto, statuses } = setup();
    recordPasses(service);
    await auto.start("pass", DEFAULT_SYNC_TARGET);
    expect(statuses).toEqual([{ isRunning: true, isPaused: false }]);
    expect(auto.getStatus().nextSyncAt).toBe("2025-05-01T08:05:00.000Z");
    await auto.start("other", DEFAULT_SYNC_TARGET);
    expect(console.log).toHaveBeenCalledWith(
      "[AutoSync] Already running, aborting",
    );
    await at(9_999);
    expect(passTimes).toEqual([]);
    await at(10_000);
    expect(passTimes).toEqual([10_000]);
    expect(service.exportChanges).toHaveBeenCalledWith(
      "pass",
      DEFAULT_SYNC_TARGET,
    );
    expect(auto.getStatus()).toEqual({
      isRunning: true,
      isPaused: false,
      lastSyncAt: "2025-05-01T08:00:10.000Z",
      nextSyncAt: "2025-05-01T08:05:10.000Z",
    });
    // With nothing else happening, passes come 310 s apart.
    await at(320_000);
    expect(passTimes).toEqual([10_000, 320_000]);
  });

  it("stop forgets the passphrase: a retry already set finds nothing to do", async () => {
    const { service, auto } = setup();
    service.exportChanges.mockResolvedValue(failed("offline"));
    await auto.start("pass", DEFAULT_SYNC_TARGET);
    await at(10_000);
    expect(service.exportChanges).toHaveBeenCalledTimes(1);
    auto.stop();
    await at(100_000);
    expect(service.exportChanges).toHaveBeenCalledTimes(1);
    expect(console.log).toHaveBeenCalledWith(
      "[AutoSync] performSync called but missing credentials:",
      { hasPassphrase: false, hasTarget: false },
    );
  });

  it("updateConfig restarts a running sync with the same passphrase and target", async () => {
    const { service, auto } = setup();
    recordPasses(service);
    await auto.start("pass", "iCloud.example");
    auto.updateConfig({ debounceDelay: 2_000 });
    await at(2_000);
    expect(passTimes).toEqual([2_000]);
    expect(service.exportChanges).toHaveBeenCalledWith(
      "pass",
      "iCloud.example",
    );
  });
});

describe("triggers", () => {
  it("three focus events within 10 s give one pass, 10 s after the last", async () => {
    const { service, auto } = setup();
    recordPasses(service);
    await auto.start("pass", DEFAULT_SYNC_TARGET);
    for (const ms of [3_000, 7_000, 12_000]) {
      await at(ms);
      auto.triggerSync({ type: "app_focus", timestamp: "" });
    }
    await at(60_000);
    expect(passTimes).toEqual([22_000]);
  });

  it("are ignored while stopped or paused; resume starts no pass", async () => {
    const { service, auto } = setup();
    auto.triggerSync({ type: "app_focus", timestamp: "" });
    await auto.start("pass", DEFAULT_SYNC_TARGET);
    auto.pause();
    auto.triggerSync({ type: "data_change", timestamp: "" });
    await at(30_000);
    auto.resume();
    await at(60_000);
    expect(service.exportChanges).not.toHaveBeenCalled();
    expect(console.log).toHaveBeenCalledWith(
      "[AutoSync] Not running or paused, ignoring trigger. isRunning:",
      true,
      "isPaused:",
      true,
    );
    // Resumed, the interval timer brings the next pass.
    await at(30_000 + 300_000 + 10_000);
    expect(service.exportChanges).toHaveBeenCalledTimes(1);
  });
});

describe("a failing pass", () => {
  it("is tried again after 30, 60 and 90 s, then keeps its error until the next interval", async () => {
    const { service, auto, statuses } = setup();
    service.exportChanges.mockImplementation(async () => {
      passTimes.push(Date.now() - START.getTime());
      return failed("CloudKit is not available");
    });
    await auto.start("pass", DEFAULT_SYNC_TARGET);
    const notified = statuses.length;
    await at(200_000);
    expect(passTimes).toEqual([10_000, 40_000, 100_000, 190_000]);
    // A failed export does not keep the other devices' changes out.
    expect(service.importChanges).toHaveBeenCalledTimes(4);
    expect(statuses.length).toBe(notified + 1);
    expect(auto.getStatus()).toEqual({
      isRunning: true,
      isPaused: false,
      lastError: "CloudKit is not available",
      nextSyncAt: "2025-05-01T08:08:10.000Z",
    });
    await at(190_000 + 310_000);
    expect(passTimes.at(-1)).toBe(500_000);
  });

  it("whose export answers no changes still imports; a failed import is its error", async () => {
    const { service, auto } = setup();
    service.exportChanges.mockResolvedValue({
      success: true,
      data: { changeCount: 0 },
    } as SyncResult<unknown>);
    service.importChanges.mockResolvedValue({
      success: false,
    } as SyncResult<unknown>);
    await auto.start("pass", DEFAULT_SYNC_TARGET);
    await at(200_000);
    expect(service.importChanges).toHaveBeenCalledTimes(4);
    expect(auto.getStatus().lastError).toBe("Import failed");
  });
});

describe("status listeners", () => {
  it("get copies in order; a failing one does not stop the others; removal works", async () => {
    const { auto } = setup();
    const seen: string[] = [];
    auto.onStatusChange(() => {
      throw new Error("broken");
    });
    const remove = auto.onStatusChange((status) => {
      seen.push(String(status.isRunning));
      status.isRunning = false;
    });
    await auto.start("pass", DEFAULT_SYNC_TARGET);
    expect(seen).toEqual(["true"]);
    expect(auto.getStatus().isRunning).toBe(true);
    expect(console.error).toHaveBeenCalledWith(
      "Error in sync status listener:",
      expect.any(Error),
    );
    remove();
    auto.stop();
    expect(seen).toEqual(["true"]);
  });
});
