import { act, cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Toaster } from "@/components/ui/toaster";
import {
  FakeCloud,
  FakeDevice,
  SALT,
  fakeKey,
  installFakeSync,
  sealedBatch,
} from "@/test/fakeSync";
import { storeSettings, storedSettings } from "@/test/settingsHarness";
import { SettingsProvider } from "@/shared/settings/SettingsProvider";
import {
  SALT_ARTIFACT_ID,
  artifactName,
  saltRecord,
} from "@/shared/sync/artifacts";
import { SyncProvider, useSync } from "@/shared/sync/SyncProvider";
import { PASSPHRASE_MISMATCH } from "@/shared/sync/syncService";
import type { SyncChange } from "@/lib/records";
import { SyncSettings } from "./SyncSettings";

const PASSPHRASE = "correct horse";
const OTHER = "22222222-2222-4222-9222-222222222222";
const ME = "11111111-1111-4111-8111-111111111111";

function change(id: string): SyncChange {
  return {
    table: "todos",
    id,
    payload: { id, title: id },
    updatedAt: "2025-03-01T10:00:00+00:00",
    deletedAt: null,
  };
}

/** A cloud that another device has set up and written `count` changes to. */
function sharedCloud(count: number, passphrase = PASSPHRASE) {
  const cloud = new FakeCloud();
  cloud.write(SALT_ARTIFACT_ID, saltRecord(SALT), {});
  const exportedAt = "2025-03-01T10:00:00.000Z";
  const changes = Array.from({ length: count }, (_, i) => change(`t${i}`));
  cloud.write(
    artifactName(exportedAt, OTHER),
    sealedBatch(fakeKey(passphrase, SALT), {
      deviceId: OTHER,
      exportedAt,
      changes,
    }),
    { deviceId: OTHER, exportedAt, changeCount: count },
  );
  return cloud;
}

function AutoSyncState() {
  const { status } = useSync();
  return <output>{status.isRunning ? "auto sync on" : "auto sync off"}</output>;
}

function renderTab(cloud = new FakeCloud(), device = new FakeDevice()) {
  const fake = installFakeSync(cloud, device);
  render(
    <SettingsProvider>
      <SyncProvider>
        <SyncSettings />
        <AutoSyncState />
      </SyncProvider>
      <Toaster />
    </SettingsProvider>,
  );
  return { fake, user: userEvent.setup() };
}

const field = () => screen.getByLabelText("Encryption Passphrase");
const button = (name: string) => screen.getByRole("button", { name });

/** The toast on screen, as its title and description. */
async function toastShown(title: string) {
  const heading = await screen.findByText(title);
  const box = heading.closest("li")!;
  return {
    destructive: box.className.includes("destructive"),
    text: within(box)
      .getAllByText(/./)
      .map((e) => e.textContent),
  };
}

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(async () => {
  // Unmounted while the bridge is still there, so the event is let go quietly.
  cleanup();
  await Promise.resolve();
  vi.restoreAllMocks();
});

describe("Enable Sync", () => {
  it("is offered while sync is off, and only with a passphrase", async () => {
    const { user } = renderTab();
    expect(screen.getByText("Cloud Sync")).toBeInTheDocument();
    expect(field()).toHaveAttribute("placeholder", "Enter a strong passphrase");
    expect(field()).toHaveAttribute("type", "password");
    expect(button("Enable Sync")).toBeDisabled();
    await user.type(field(), "   ");
    expect(button("Enable Sync")).toBeDisabled();
    await user.type(field(), "x");
    expect(button("Enable Sync")).toBeEnabled();
    expect(screen.queryByRole("button", { name: "Sync Now" })).toBeNull();
  });

  it.each([
    [0, "Cloud syncing is active across your devices."],
    [1, "Cloud syncing is active. Imported 1 entry."],
    [3, "Cloud syncing is active. Imported 3 entries."],
  ])(
    "with %i changes waiting says %s and starts automatic sync",
    async (count, line) => {
      const { fake, user } = renderTab(sharedCloud(count));
      await user.type(field(), PASSPHRASE);
      await user.click(button("Enable Sync"));
      expect(await toastShown("Sync enabled")).toEqual({
        destructive: false,
        text: ["Sync enabled", line],
      });
      expect(field()).toHaveValue("");
      expect(screen.getByText("auto sync on")).toBeInTheDocument();
      expect(fake.device.config?.salt).toBe(SALT);
      const sync = storedSettings().sync;
      expect(sync).toMatchObject({
        enabled: true,
        transportKind: "cloudkit",
        targetIdentifier: "iCloud.com.tavrin.journal",
      });
      expect(sync.lastSyncAt).toMatch(/^\d{4}-\d\d-\d\dT.*Z$/);
      expect(button("Sync Now")).toBeInTheDocument();
    },
  );

  it("an import that fails still enables sync", async () => {
    const cloud = new FakeCloud();
    const { fake, user } = renderTab(cloud);
    // Once the salt is up, listing fails: the import's listing.
    fake.bridge.handle("cloudkit_list_artifacts", () => {
      if (cloud.find(SALT_ARTIFACT_ID)) throw new Error("offline");
      return { artifacts: [], nextChangeToken: null };
    });
    await user.type(field(), PASSPHRASE);
    await user.click(button("Enable Sync"));
    expect((await toastShown("Sync enabled")).text[1]).toBe(
      "Cloud syncing is active across your devices.",
    );
    expect(console.warn).toHaveBeenCalledWith(
      "[SyncSettings] Initial import failed:",
      "Unknown error during import: offline",
    );
    expect(storedSettings().sync.enabled).toBe(true);
  });

  it("a wrong passphrase fails setup and leaves the settings as they were", async () => {
    const { fake, user } = renderTab(sharedCloud(2, "another passphrase"));
    await user.type(field(), PASSPHRASE);
    await user.click(button("Enable Sync"));
    expect(await toastShown("Sync setup failed")).toEqual({
      destructive: true,
      text: ["Sync setup failed", PASSPHRASE_MISMATCH],
    });
    expect(fake.device.config).toBeNull();
    expect(storedSettings().sync.enabled).toBe(false);
    expect(screen.getByText("auto sync off")).toBeInTheDocument();
    expect(field()).toHaveValue(PASSPHRASE);
    expect(button("Enable Sync")).toBeEnabled();
  });
});

describe("while enabled", () => {
  const enabled = () =>
    storeSettings({
      sync: { enabled: true, lastSyncAt: "2025-03-01T10:00:00.000Z" },
    });
  const configured = () => new FakeDevice({ salt: SALT, deviceId: ME });

  it("shows the last sync time and offers Sync Now and Disable Sync", async () => {
    enabled();
    renderTab(new FakeCloud(), configured());
    const local = new Date("2025-03-01T10:00:00.000Z").toLocaleString();
    expect(screen.getByText(`Last synced: ${local}`)).toBeInTheDocument();
    expect(button("Sync Now")).toBeDisabled();
    expect(button("Disable Sync")).toBeEnabled();
  });

  it("Sync Now exports and imports once, without starting automatic sync", async () => {
    enabled();
    const device = configured();
    device.changes = [change("mine-1"), change("mine-2")];
    const { fake, user } = renderTab(sharedCloud(1), device);
    await user.type(field(), PASSPHRASE);
    await user.click(button("Sync Now"));
    expect(await toastShown("Sync complete")).toEqual({
      destructive: false,
      text: ["Sync complete", "Exported 2 changes, imported 1."],
    });
    expect(fake.callsOf("cloudkit_write_artifact")).toHaveLength(1);
    expect(screen.getByText("auto sync off")).toBeInTheDocument();
    expect(storedSettings().sync.lastSyncAt).not.toBe(
      "2025-03-01T10:00:00.000Z",
    );
    expect(field()).toHaveValue("");
  });

  it.each([
    [
      "cloudkit_write_artifact",
      "Export failed",
      "Unknown error during export: offline",
    ],
    [
      "cloudkit_list_artifacts",
      "Export failed",
      "Unknown error during export: offline",
    ],
    [
      "get_applied_sync_records",
      "Import failed",
      "Unknown error during import: offline",
    ],
  ])("a failing %s toasts %s with the cause", async (cmd, title, error) => {
    enabled();
    const device = configured();
    device.changes = [change("mine-1")];
    const { fake, user } = renderTab(sharedCloud(0), device);
    fake.fail(cmd, "offline");
    await user.type(field(), PASSPHRASE);
    await user.click(button("Sync Now"));
    expect(await toastShown(title)).toEqual({
      destructive: true,
      text: [title, error],
    });
    expect(storedSettings().sync.lastSyncAt).toBe("2025-03-01T10:00:00.000Z");
    expect(button("Sync Now")).toBeEnabled();
  });

  it("an export that fails still brings in the other devices' changes", async () => {
    enabled();
    const device = configured();
    device.changes = [change("mine-1")];
    const { fake, user } = renderTab(sharedCloud(2), device);
    fake.fail("cloudkit_write_artifact", "Cloud folder is read-only");
    await user.type(field(), PASSPHRASE);
    await user.click(button("Sync Now"));
    expect((await toastShown("Export failed")).text).toEqual([
      "Export failed",
      "Unknown error during export: Cloud folder is read-only",
    ]);
    expect(fake.device.applied.flat().map((c) => c.id)).toEqual(["t0", "t1"]);
  });

  it("a wrong passphrase is refused: nothing written, nothing imported, no mark moved", async () => {
    enabled();
    const device = configured();
    device.changes = [change("mine-1")];
    const cloud = sharedCloud(1);
    const before = cloud.ids;
    const { fake, user } = renderTab(cloud, device);
    await user.type(field(), "wrong horse");
    await user.click(button("Sync Now"));
    expect(await toastShown("Export failed")).toEqual({
      destructive: true,
      text: ["Export failed", PASSPHRASE_MISMATCH],
    });
    expect(cloud.ids).toEqual(before);
    expect(fake.device.applied).toEqual([]);
    expect(fake.device.meta.size).toBe(0);
    expect(storedSettings().sync.lastSyncAt).toBe("2025-03-01T10:00:00.000Z");
  });

  it("after a restart says that only Sync Now syncs until sync is enabled again", async () => {
    enabled();
    renderTab(new FakeCloud(), configured());
    expect(
      screen.getByText(
        "Automatic sync is off until sync is enabled again; Sync Now runs one pass.",
      ),
    ).toBeInTheDocument();
  });

  it("Disable Sync asks first, then clears this device's sync and stops automatic sync", async () => {
    const cloud = sharedCloud(1);
    const { fake, user } = renderTab(cloud);
    await user.type(field(), PASSPHRASE);
    await user.click(button("Enable Sync"));
    await toastShown("Sync enabled");

    await user.click(button("Disable Sync"));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("Disable Cloud Sync?")).toBeInTheDocument();
    await user.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(fake.device.config).not.toBeNull();

    await user.click(button("Disable Sync"));
    await user.click(
      within(screen.getByRole("dialog")).getByRole("button", {
        name: "Disable Sync",
      }),
    );
    expect(await toastShown("Sync disabled")).toEqual({
      destructive: false,
      text: [
        "Sync disabled",
        "Cloud sync configuration was cleared. You can enable it again at any time.",
      ],
    });
    expect(fake.device.config).toBeNull();
    expect(screen.getByText("auto sync off")).toBeInTheDocument();
    expect(storedSettings().sync.enabled).toBe(false);
    expect(storedSettings().sync).not.toHaveProperty("lastSyncAt");
    expect(cloud.ids).toContain(SALT_ARTIFACT_ID);
    expect(button("Enable Sync")).toBeInTheDocument();
  });

  it("a failed reset keeps sync enabled and running", async () => {
    const { fake, user } = renderTab(sharedCloud(0));
    await user.type(field(), PASSPHRASE);
    await user.click(button("Enable Sync"));
    await toastShown("Sync enabled");
    fake.fail("delete_sync_config", "EACCES");
    await user.click(button("Disable Sync"));
    await act(async () =>
      within(screen.getByRole("dialog"))
        .getByRole("button", { name: "Disable Sync" })
        .click(),
    );
    expect(await toastShown("Reset failed")).toEqual({
      destructive: true,
      text: ["Reset failed", "Failed to delete sync configuration"],
    });
    expect(storedSettings().sync.enabled).toBe(true);
    expect(screen.getByText("auto sync on")).toBeInTheDocument();
  });
});
