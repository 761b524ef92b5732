import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CommandError } from "@/lib/commands";
import { type SyncChange, isBytes } from "@/lib/records";
import {
  FakeCloud,
  FakeDevice,
  SALT,
  fakeKey,
  fakeSeal,
  installFakeSync,
  sealedBatch,
} from "@/test/fakeSync";
import { DEFAULT_SYNC_TARGET } from "@/shared/settings/settings";
import {
  SALT_ARTIFACT_ID,
  artifactName,
  parseArtifactName,
  saltRecord,
} from "./artifacts";
import { IpcSyncService, PASSPHRASE_MISMATCH } from "./syncService";
import { CloudKitTransport, FilesystemTransport } from "./transports";

const PASSPHRASE = "correct horse";
const ME = "11111111-1111-4111-8111-111111111111";
const OTHER = "22222222-2222-4222-9222-222222222222";
const KEY = fakeKey(PASSPHRASE, SALT);

const service = () => new IpcSyncService(new CloudKitTransport());

function entryChange(
  id: string,
  journal: string,
  updatedAt = "2025-03-01T10:00:00+00:00",
): SyncChange {
  return {
    table: "daily_entries",
    id,
    payload: { id, date: "2025-03-01", journal },
    updatedAt,
    deletedAt: null,
  };
}

/** A batch of another device stored the way its export writes it. */
function storeBatch(
  cloud: FakeCloud,
  deviceId: string,
  exportedAt: string,
  changes: SyncChange[],
  key = KEY,
) {
  return cloud.write(
    artifactName(exportedAt, deviceId),
    sealedBatch(key, { deviceId, exportedAt, changes }),
    { deviceId, exportedAt, changeCount: changes.length },
  );
}

function configuredDevice() {
  return new FakeDevice({ salt: SALT, deviceId: ME });
}

/** A cloud that holds the sync group's salt record. */
function groupCloud(): FakeCloud {
  const cloud = new FakeCloud();
  cloud.write(SALT_ARTIFACT_ID, saltRecord(SALT), {});
  return cloud;
}

beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe("artifact names", () => {
  it("names an export by its time and device", () => {
    expect(artifactName("2025-03-04T05:06:07.089Z", ME)).toBe(
      `2025-03-04T05-06-07-089Z-${ME}.tavrin.sync.enc`,
    );
  });

  it.each([
    [
      "a name this program makes",
      `2025-03-04T05-06-07-089Z-${ME}.tavrin.sync.enc`,
      { deviceId: ME, exportedAt: "2025-03-04T05:06:07.089Z" },
    ],
    ["37 characters once the suffix is cut", `x${ME}.tavrin.sync.enc`, {}],
    ["the salt record", SALT_ARTIFACT_ID, {}],
    [
      "a stamp of another form",
      `1712345678901-${ME}.tavrin.sync.enc`,
      { deviceId: ME },
    ],
    [
      "a stamp with a letter for a digit",
      `2025-03-04T05-06-0x-089Z-${ME}.tavrin.sync.enc`,
      { deviceId: ME },
    ],
    [
      "no suffix",
      `2025-03-04T05-06-07-089Z-${ME}`,
      {
        deviceId: ME,
        exportedAt: "2025-03-04T05:06:07.089Z",
      },
    ],
  ])("parses %s", (_case, name, expected) => {
    expect(parseArtifactName(name)).toEqual({ artifactId: name, ...expected });
  });
});

describe("transports", () => {
  it.each([
    [
      new CloudKitTransport(),
      { kind: "filesystem", identifier: "x" },
      'Unsupported transport kind "filesystem" for CloudKit transport',
    ],
    [new CloudKitTransport(), "", "CloudKit target identifier cannot be empty"],
    [
      new FilesystemTransport(),
      { kind: "cloudkit", identifier: "x" },
      'Unsupported transport kind "cloudkit" for filesystem transport',
    ],
    [new FilesystemTransport(), "", "Sync target identifier cannot be empty"],
  ])("%o refuses %o", (transport, target, message) => {
    expect(() => transport.normalizeTarget(target)).toThrow(message);
  });

  it("a bare identifier becomes a target of the transport's kind", () => {
    expect(new CloudKitTransport().normalizeTarget("box")).toEqual({
      kind: "cloudkit",
      identifier: "box",
    });
  });

  it("the cloud transport takes only cloud targets and byte answers", async () => {
    const fake = installFakeSync();
    const cloud = new CloudKitTransport();
    await expect(
      cloud.listArtifacts({ kind: "filesystem", identifier: "x" }),
    ).rejects.toThrow('Expected CloudKit target but received "filesystem"');
    fake.bridge.handle("cloudkit_read_artifact", () => ({ payload: "AAA=" }));
    await expect(cloud.readArtifact(DEFAULT_SYNC_TARGET, "a")).rejects.toThrow(
      "Unexpected CloudKit payload type",
    );
    fake.bridge.handle("cloudkit_write_artifact", () => ({}));
    await expect(
      cloud.writeArtifact(DEFAULT_SYNC_TARGET, new Uint8Array([1]), {}),
    ).rejects.toThrow("Failed to create CloudKit artifact");
  });
});

describe("setupSync", () => {
  it("uploads a new salt when the target has none, and saves a new identity", async () => {
    const fake = installFakeSync();
    const result = await service().setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(result.success).toBe(true);
    const config = fake.device.config!;
    expect(config.salt).toMatch(/^[A-Za-z0-9+/]{43}=$/);
    expect(config.deviceId).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(fake.cloud.ids).toEqual([SALT_ARTIFACT_ID]);
    expect(fake.cloud.find(SALT_ARTIFACT_ID)!.payload).toEqual(
      saltRecord(config.salt),
    );
    expect(
      new TextDecoder().decode(fake.cloud.find(SALT_ARTIFACT_ID)!.payload),
    ).toBe(`{"salt":"${config.salt}","version":1}`);
    expect(fake.callsOf("derive_key")).toEqual([
      { passphrase: PASSPHRASE, salt: config.salt },
    ]);
  });

  it("takes the salt another device uploaded and checks the passphrase against its artifacts", async () => {
    const cloud = new FakeCloud();
    cloud.write(SALT_ARTIFACT_ID, saltRecord(SALT), {});
    storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", []);
    const fake = installFakeSync(cloud);

    const result = await service().setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(result.success).toBe(true);
    expect(fake.device.config!.salt).toBe(SALT);
    expect(fake.callsOf("cloudkit_write_artifact")).toEqual([]);
  });

  it("the import after setup takes the artifact the passphrase check opened, only with the same key", async () => {
    const cloud = new FakeCloud();
    cloud.write(SALT_ARTIFACT_ID, saltRecord(SALT), {});
    const batch = storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("e1", "from the other device"),
    ]);
    const fake = installFakeSync(cloud);
    const sync = service();

    expect(
      (await sync.setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET)).success,
    ).toBe(true);
    const first = await sync.importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(first.success && first.data.importedCount).toBe(1);
    // The salt at setup and again at the pass's start; the batch once.
    expect(
      fake.callsOf("cloudkit_read_artifact").map((a) => a.artifactId),
    ).toEqual([SALT_ARTIFACT_ID, batch.id, SALT_ARTIFACT_ID]);
    expect(fake.callsOf("decrypt_data")).toHaveLength(1);

    // Once only, and never for another passphrase, which the pass refuses.
    expect(
      (await sync.setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET)).success,
    ).toBe(true);
    expect(
      await sync.importChanges("another phrase", DEFAULT_SYNC_TARGET),
    ).toEqual({ success: false, error: PASSPHRASE_MISMATCH });
    await sync.importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(fake.callsOf("decrypt_data")).toHaveLength(4);
  });

  it("a passphrase that opens the newest artifact of no device fails and saves nothing", async () => {
    const cloud = new FakeCloud();
    cloud.write(SALT_ARTIFACT_ID, saltRecord(SALT), {});
    // The older one would open, but only each device's newest is tried.
    storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", []);
    storeBatch(
      cloud,
      OTHER,
      "2025-03-01T10:01:00.000Z",
      [],
      Uint8Array.of(9, 9),
    );
    const fake = installFakeSync(cloud);

    expect(await service().setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET)).toEqual({
      success: false,
      error: PASSPHRASE_MISMATCH,
    });
    expect(fake.device.config).toBeNull();
    expect(fake.callsOf("decrypt_data")).toHaveLength(1);
  });

  it("a device left on another salt does not make the right passphrase fail: the smallest newest artifact that opens is enough", async () => {
    const THIRD = "33333333-3333-4333-a333-333333333333";
    const cloud = new FakeCloud();
    cloud.write(SALT_ARTIFACT_ID, saltRecord(SALT), {});
    storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("e1", "a"),
      entryChange("e2", "b"),
    ]);
    storeBatch(
      cloud,
      THIRD,
      "2025-03-01T10:01:00.000Z",
      [],
      Uint8Array.of(9, 9),
    );
    const fake = installFakeSync(cloud);

    expect(
      (await service().setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET)).success,
    ).toBe(true);
    // Smallest first: the third device's empty batch, then the other's.
    expect(fake.callsOf("decrypt_data")).toHaveLength(2);
  });

  it("a record that cannot be read is passed over; when none can be read setup fails with the cause", async () => {
    const THIRD = "33333333-3333-4333-a333-333333333333";
    const cloud = new FakeCloud();
    cloud.write(SALT_ARTIFACT_ID, saltRecord(SALT), {});
    storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", []);
    const third = storeBatch(cloud, THIRD, "2025-03-01T10:01:00.000Z", [
      entryChange("e1", "a"),
    ]);
    const fake = installFakeSync(cloud);
    const timedOut = "Timed out waiting for CloudKit operation";
    const readable = new Set([SALT_ARTIFACT_ID]);
    fake.bridge.handle("cloudkit_read_artifact", ({ artifactId }) => {
      if (!readable.has(artifactId as string)) throw new Error(timedOut);
      return cloud.find(artifactId as string)!.payload;
    });
    expect(await service().setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET)).toEqual({
      success: false,
      error: `Unknown error during sync setup: ${timedOut}`,
    });
    expect(fake.device.config).toBeNull();

    readable.add(third.id);
    expect(
      (await service().setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET)).success,
    ).toBe(true);
  });

  it("a salt record that exists but cannot be read fails setup, which saves nothing and writes nothing", async () => {
    const cloud = new FakeCloud();
    cloud.write(SALT_ARTIFACT_ID, saltRecord(SALT), {});
    const before = structuredClone(cloud.records);
    const fake = installFakeSync(cloud);
    fake.fail(
      "cloudkit_read_artifact",
      "Timed out waiting for CloudKit operation",
    );

    expect(await service().setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET)).toEqual({
      success: false,
      error:
        "Could not read the sync salt from the cloud: Timed out waiting for CloudKit operation",
    });
    expect(fake.callsOf("cloudkit_write_artifact")).toEqual([]);
    expect(cloud.records).toEqual(before);
    expect(fake.device.config).toBeNull();
  });

  it("a salt upload that fails, with no other device's salt to take, fails setup", async () => {
    const fake = installFakeSync();
    fake.fail("cloudkit_write_artifact", "Cloud folder is read-only");
    expect(await service().setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET)).toEqual({
      success: false,
      error:
        "Could not upload the sync salt to the cloud: Cloud folder is read-only",
    });
    expect(fake.device.config).toBeNull();
  });

  it("a device that loses the race to upload the salt adopts the winner's", async () => {
    const cloud = new FakeCloud();
    const fake = installFakeSync(cloud);
    fake.bridge.handle("cloudkit_write_artifact", () => {
      // Another device created the record between our listing and our write.
      cloud.write(SALT_ARTIFACT_ID, saltRecord(SALT), {});
      throw new Error(
        'Server record changed: "tavrin-sync-salt-v1" already exists',
      );
    });
    const result = await service().setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(result.success).toBe(true);
    expect(fake.device.config!.salt).toBe(SALT);
  });

  it.each([
    ["save_sync_config", "disk full", "Failed to save sync configuration"],
    ["derive_key", "Invalid salt: bad", "Failed to derive encryption key"],
  ])("a failing %s answers %s's text", async (cmd, text, error) => {
    const fake = installFakeSync();
    fake.fail(cmd, text);
    expect(await service().setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET)).toEqual({
      success: false,
      error,
    });
  });

  it.each([
    [
      "an empty target",
      [],
      [
        "[SyncService] Checking for existing salt in CloudKit...",
        "[SyncService] downloadSharedSalt: Resolving target...",
        "[SyncService] downloadSharedSalt: Target resolved:",
        "[SyncService] downloadSharedSalt: Ensuring target exists...",
        `[SyncService] downloadSharedSalt: Attempting to read salt artifact with ID: ${SALT_ARTIFACT_ID}`,
        "[SyncService] downloadSharedSalt: Salt artifact not found (read failed):",
        "[SyncService] No existing salt found, generating new one",
        "[SyncService] Uploading salt to CloudKit...",
        `[SyncService] uploadSharedSalt: Starting upload with artifactId: ${SALT_ARTIFACT_ID}`,
        "[SyncService] uploadSharedSalt: Ensuring target exists...",
        "[SyncService] uploadSharedSalt: Writing salt artifact...",
        "[SyncService] uploadSharedSalt: Salt artifact written with ID:",
        "[SyncService] ✓ Salt uploaded successfully",
      ],
    ],
    [
      "a target holding the salt",
      [SALT_ARTIFACT_ID],
      [
        "[SyncService] Checking for existing salt in CloudKit...",
        "[SyncService] downloadSharedSalt: Resolving target...",
        "[SyncService] downloadSharedSalt: Target resolved:",
        "[SyncService] downloadSharedSalt: Ensuring target exists...",
        `[SyncService] downloadSharedSalt: Attempting to read salt artifact with ID: ${SALT_ARTIFACT_ID}`,
        "[SyncService] downloadSharedSalt: Salt artifact read successfully, size:",
        "[SyncService] downloadSharedSalt: Decoded salt JSON:",
        "[SyncService] downloadSharedSalt: Salt extracted successfully",
        "[SyncService] ✓ Found existing salt from another device",
      ],
    ],
  ])("on %s logs each salt step", async (_, stored, lines) => {
    const cloud = new FakeCloud();
    for (const id of stored) cloud.write(id, saltRecord(SALT), {});
    installFakeSync(cloud);
    expect(
      (await service().setupSync(PASSPHRASE, DEFAULT_SYNC_TARGET)).success,
    ).toBe(true);
    expect(vi.mocked(console.log).mock.calls.map(([line]) => line)).toEqual(
      lines,
    );
  });

  it("without a target makes a local salt and touches no cloud", async () => {
    const fake = installFakeSync();
    expect((await service().setupSync(PASSPHRASE)).success).toBe(true);
    expect(fake.bridge.calls.map((c) => c.cmd)).toEqual([
      "derive_key",
      "save_sync_config",
    ]);
  });
});

describe("exportChanges", () => {
  it("a first export without rows writes a marker, a later one without changes writes nothing", async () => {
    const fake = installFakeSync(groupCloud(), configuredDevice());
    const first = await service().exportChanges(
      PASSPHRASE,
      DEFAULT_SYNC_TARGET,
    );
    expect(first.success).toBe(true);
    if (!first.success) return;
    const { exportedAt, artifactId } = first.data;
    expect(first.data).toEqual({
      changeCount: 0,
      artifactId: artifactName(exportedAt, ME),
      filename: artifactName(exportedAt, ME),
      transportKind: "cloudkit",
      exportedAt,
    });
    expect(fake.cloud.ids).toEqual([artifactId, SALT_ARTIFACT_ID]);
    expect(fake.callsOf("cloudkit_write_artifact")[0].metadata).toEqual({
      artifactId,
      deviceId: ME,
      exportedAt,
      changeCount: 0,
    });
    expect(fake.device.meta.get(ME)).toBe(exportedAt);

    const second = await service().exportChanges(
      PASSPHRASE,
      DEFAULT_SYNC_TARGET,
    );
    expect(second).toEqual({
      success: true,
      data: { changeCount: 0, exportedAt: expect.any(String) },
    });
    expect(fake.cloud.ids).toEqual([artifactId, SALT_ARTIFACT_ID]);
    expect(fake.device.meta.get(ME)).toBe(exportedAt);
    expect(fake.callsOf("get_changes_from_database")[1]).toEqual({
      sinceTimestamp: exportedAt,
    });
  });

  it("seals the batch's UTF-8 JSON, keys in order, and sends bytes as plain arrays", async () => {
    const device = configuredDevice();
    const text = "Tea 🍵 — 今天很好 — שלום עולם";
    device.changes = [entryChange("e1", text)];
    const fake = installFakeSync(new FakeCloud(), device);
    const result = await service().exportChanges(
      PASSPHRASE,
      DEFAULT_SYNC_TARGET,
    );
    expect(result.success).toBe(true);
    const [{ data, key }] = fake.callsOf("encrypt_data");
    expect(isBytes(data)).toBe(true);
    expect(key).toEqual(KEY);
    const json = new TextDecoder().decode(data as Uint8Array);
    expect(json.startsWith(`{"deviceId":"${ME}","exportedAt":"`)).toBe(true);
    expect(JSON.parse(json).changes).toEqual(device.changes);
  });

  it.each([
    ["a journal's usual rows", "1"],
    ["a number JavaScript cannot hold exactly", "9007199254740993"],
  ])(
    "seals exactly what JSON.stringify writes of the batch, given %s",
    async (_case, completed) => {
      const fake = installFakeSync(new FakeCloud(), configuredDevice());
      // The back end's answer as it writes it: compact, keys sorted.
      const answer = `[{"deletedAt":null,"id":"t1","payload":{"completed":${completed},"title":"Tea \\"🍵\\"\\n"},"table":"todos","updatedAt":"2025-03-01T10:00:00+00:00"}]`;
      const ipc = window.webkit!.messageHandlers!.ipc!;
      const post = ipc.postMessage.bind(ipc);
      ipc.postMessage = async (message) =>
        typeof message === "string" &&
        JSON.parse(message).cmd === "get_changes_from_database"
          ? answer
          : post(message);
      const result = await service().exportChanges(
        PASSPHRASE,
        DEFAULT_SYNC_TARGET,
      );
      expect(result.success).toBe(true);
      const [{ data }] = fake.callsOf("encrypt_data");
      const json = new TextDecoder().decode(data as Uint8Array);
      const { exportedAt } = JSON.parse(json);
      expect(json).toBe(
        JSON.stringify({
          deviceId: ME,
          exportedAt,
          changes: JSON.parse(answer),
        }),
      );
    },
  );

  it.each([
    [
      "cloudkit_write_artifact",
      "Cloud folder: no space left on device",
      "Unknown error during export: Cloud folder: no space left on device",
    ],
    [
      "cloudkit_ensure_target",
      "offline",
      "Unknown error during export: offline",
    ],
    ["encrypt_data", "Invalid key length", "Encryption failed"],
  ])("a failing %s answers %s", async (cmd, text, error) => {
    const fake = installFakeSync(groupCloud(), configuredDevice());
    fake.fail(cmd, text);
    expect(
      await service().exportChanges(PASSPHRASE, DEFAULT_SYNC_TARGET),
    ).toEqual({ success: false, error });
    expect(fake.device.meta.size).toBe(0);
  });

  it("an unconfigured device is told to set up first", async () => {
    installFakeSync();
    expect(
      await service().exportChanges(PASSPHRASE, DEFAULT_SYNC_TARGET),
    ).toEqual({
      success: false,
      error: "Sync not configured. Please set up sync first.",
    });
  });
});

describe("importChanges", () => {
  it("applies other devices' batches, acknowledges its own, and passes the salt record over", async () => {
    const cloud = new FakeCloud();
    cloud.write(SALT_ARTIFACT_ID, saltRecord(SALT), {});
    const older = storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("e1", "from the other device"),
    ]);
    const mine = storeBatch(cloud, ME, "2025-03-01T11:00:00.000Z", [
      entryChange("e2", "mine"),
    ]);
    const newer = storeBatch(cloud, OTHER, "2025-03-01T12:00:00.000Z", [
      entryChange("e3", "a"),
      entryChange("e4", "b"),
    ]);
    const fake = installFakeSync(cloud, configuredDevice());

    const result = await service().importChanges(
      PASSPHRASE,
      DEFAULT_SYNC_TARGET,
    );
    expect(result).toEqual({
      success: true,
      data: {
        importedCount: 3,
        processedFiles: [newer.id, older.id],
        processedArtifactIds: [newer.id, older.id],
        transportKind: "cloudkit",
      },
    });
    // Other devices' batches go in together, in list order.
    expect(fake.device.applied.map((batch) => batch.map((c) => c.id))).toEqual([
      ["e3", "e4", "e1"],
    ]);
    // Its own artifact is known from the listing: acknowledged, never applied.
    expect(
      new Map(
        fake
          .callsOf("cloudkit_mark_processed")
          .map(({ artifact, options }) => [
            (artifact as { id: string }).id,
            options,
          ]),
      ),
    ).toEqual(
      new Map([
        [
          newer.id,
          { keepRemoteCopy: false, changeToken: newer.metadata.changeToken },
        ],
        [
          mine.id,
          { keepRemoteCopy: true, changeToken: mine.metadata.changeToken },
        ],
        [
          older.id,
          { keepRemoteCopy: false, changeToken: older.metadata.changeToken },
        ],
      ]),
    );
    // The salt record is read as such; the passphrase check opens the
    // smallest of each device's newest, here this device's own.
    expect(
      fake.callsOf("cloudkit_read_artifact").map((a) => a.artifactId),
    ).toEqual([SALT_ARTIFACT_ID, mine.id, newer.id, older.id]);
    // Sync times follow the list: the older batch was applied last.
    expect(fake.device.meta.get(OTHER)).toBe("2025-03-01T10:00:00.000Z");
    expect(fake.device.meta.has(ME)).toBe(false);
    // One key for the whole pass.
    expect(fake.callsOf("derive_key")).toHaveLength(1);
  });

  it("a second pass that finds nothing new writes no sync time", async () => {
    const cloud = new FakeCloud();
    storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", []);
    storeBatch(cloud, OTHER, "2025-03-01T12:00:00.000Z", []);
    const fake = installFakeSync(cloud, configuredDevice());
    await service().importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(fake.callsOf("update_last_sync_time")).toHaveLength(1);
    await service().importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(fake.callsOf("update_last_sync_time")).toHaveLength(1);
    expect(fake.device.meta.get(OTHER)).toBe("2025-03-01T10:00:00.000Z");
  });

  it("a batch the journal refuses keeps only itself out", async () => {
    const cloud = new FakeCloud();
    storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("good-1", "a"),
    ]);
    storeBatch(cloud, OTHER, "2025-03-01T11:00:00.000Z", [
      entryChange("bad", "b"),
    ]);
    storeBatch(cloud, OTHER, "2025-03-01T12:00:00.000Z", [
      entryChange("good-2", "c"),
    ]);
    const fake = installFakeSync(cloud, configuredDevice());
    fake.bridge.handle("apply_changes_to_database", ({ changes }) => {
      const batch = changes as SyncChange[];
      if (batch.some((c) => c.id === "bad")) {
        throw new Error("UNIQUE constraint failed: daily_entries.userId");
      }
      fake.device.applied.push(batch);
      return batch.length;
    });
    const result = await service().importChanges(
      PASSPHRASE,
      DEFAULT_SYNC_TARGET,
    );
    expect(result.success && result.data.importedCount).toBe(2);
    expect(fake.device.applied).toEqual([
      [entryChange("good-2", "c")],
      [entryChange("good-1", "a")],
    ]);
  });

  it("skips an artifact it cannot open or read and applies the rest", async () => {
    const cloud = new FakeCloud();
    const good = storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("e1", "good"),
    ]);
    const forged = storeBatch(
      cloud,
      OTHER,
      "2025-03-01T11:00:00.000Z",
      [entryChange("e2", "forged")],
      Uint8Array.of(9, 9),
    );
    const garbage = cloud.write(
      artifactName("2025-03-01T12:00:00.000Z", OTHER),
      fakeSeal(new TextEncoder().encode('{"changes":7}'), KEY),
      {},
    );
    installFakeSync(cloud, configuredDevice());

    const result = await service().importChanges(
      PASSPHRASE,
      DEFAULT_SYNC_TARGET,
    );
    expect(result.success && result.data.processedFiles).toEqual([good.id]);
    for (const bad of [forged.id, garbage.id]) {
      expect(console.warn).toHaveBeenCalledWith(
        `Failed to process sync artifact ${bad}:`,
        expect.any(Error),
      );
    }
  });

  it.each([
    [
      "as the files hold them",
      ['[{"id":"b","n":2} ,\n {"id":"c","n":3}]', '[{"id":"a","n":1}]'],
      '{"cmd":"apply_changes_to_database","args":{"changes":[{"id":"a","n":1},{"id":"b","n":2} ,\n {"id":"c","n":3}]}}',
    ],
    [
      "written anew when a number is not as JSON.stringify writes it",
      ['[{"id":"b","n":2.0},{"id":"c","n":3}]', '[{"id":"a","n":1}]'],
      '{"cmd":"apply_changes_to_database","args":{"changes":[{"id":"a","n":1},{"id":"b","n":2},{"id":"c","n":3}]}}',
    ],
  ])(
    "sends the changes of the batches applied %s",
    async (_case, lists, sent) => {
      const cloud = new FakeCloud();
      lists.forEach((changes, i) => {
        const exportedAt = `2025-03-01T1${i}:00:00.000Z`;
        const text = `{"deviceId":"${OTHER}","exportedAt":"${exportedAt}","changes":${changes}}`;
        cloud.write(
          artifactName(exportedAt, OTHER),
          fakeSeal(new TextEncoder().encode(text), KEY),
          { deviceId: OTHER, exportedAt },
        );
      });
      const fake = installFakeSync(cloud, configuredDevice());
      const result = await service().importChanges(
        PASSPHRASE,
        DEFAULT_SYNC_TARGET,
      );
      expect(result.success && result.data.importedCount).toBe(3);
      expect(
        fake.bridge.messages.filter(
          (message) =>
            typeof message === "string" &&
            message.includes("apply_changes_to_database"),
        ),
      ).toEqual([sent]);
    },
  );

  it("text beyond Latin-1 arrives as it was written", async () => {
    const text = "Café ☕ 🎉 — 你好，世界 — مرحبا بالعالم";
    const cloud = new FakeCloud();
    const writer = installFakeSync(
      cloud,
      new FakeDevice({ salt: SALT, deviceId: OTHER }),
    );
    writer.device.changes = [entryChange("e1", text)];
    expect(
      (await service().exportChanges(PASSPHRASE, DEFAULT_SYNC_TARGET)).success,
    ).toBe(true);

    const reader = installFakeSync(cloud, configuredDevice());
    await service().importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(reader.device.applied).toEqual([[entryChange("e1", text)]]);
  });

  it("a failed listing answers the service's text; a wrong target its own", async () => {
    const fake = installFakeSync(new FakeCloud(), configuredDevice());
    fake.fail(
      "cloudkit_list_artifacts",
      'Zone not found: "PrivateJournalZone"',
    );
    expect(
      await service().importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET),
    ).toEqual({
      success: false,
      error:
        'Unknown error during import: Zone not found: "PrivateJournalZone"',
    });
    expect(
      await service().importChanges(PASSPHRASE, {
        kind: "filesystem",
        identifier: "/sync",
      }),
    ).toEqual({
      success: false,
      error: 'Unsupported transport kind "filesystem" for CloudKit transport',
    });
  });
});

describe("resetSync", () => {
  it("deletes only this device's artifacts; the salt and other devices' history stay", async () => {
    const cloud = new FakeCloud();
    cloud.write(SALT_ARTIFACT_ID, saltRecord(SALT), {});
    const theirs = storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", []);
    storeBatch(cloud, ME, "2025-03-01T11:00:00.000Z", []);
    const fake = installFakeSync(cloud, configuredDevice());
    fake.device.meta.set(ME, "2025-03-01T11:00:00.000Z");

    const result = await service().resetSync(DEFAULT_SYNC_TARGET);
    expect(result.success).toBe(true);
    expect(cloud.ids).toEqual([theirs.id, SALT_ARTIFACT_ID]);
    expect(fake.device.config).toBeNull();
    expect(fake.device.meta.size).toBe(0);
  });

  it("with nothing of its own to delete makes no delete call", async () => {
    const cloud = new FakeCloud();
    storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", []);
    const fake = installFakeSync(cloud, configuredDevice());
    expect((await service().resetSync(DEFAULT_SYNC_TARGET)).success).toBe(true);
    expect(fake.callsOf("cloudkit_delete_artifacts")).toEqual([]);
    expect(cloud.ids).toHaveLength(1);
  });

  it("a failed listing is only a warning", async () => {
    const fake = installFakeSync(new FakeCloud(), configuredDevice());
    fake.fail("cloudkit_list_artifacts", "offline");
    expect((await service().resetSync(DEFAULT_SYNC_TARGET)).success).toBe(true);
    expect(console.warn).toHaveBeenCalledWith(
      "[SyncService] Failed to delete sync artifacts during reset:",
      new CommandError("offline", undefined),
    );
  });

  it.each([
    ["delete_sync_config", "EACCES", "Failed to delete sync configuration"],
    ["clear_sync_metadata", "locked", "Failed to clear sync metadata"],
  ])("a failing %s ends the reset", async (cmd, text, error) => {
    const fake = installFakeSync(new FakeCloud(), configuredDevice());
    fake.fail(cmd, text);
    expect(await service().resetSync(DEFAULT_SYNC_TARGET)).toEqual({
      success: false,
      error,
    });
    expect(fake.callsOf("cloudkit_list_artifacts")).toEqual([]);
  });
});

describe("a service without a transport", () => {
  it("writes sync files to the folder it is given", async () => {
    const fake = installFakeSync(new FakeCloud(), configuredDevice());
    fake.bridge.handle("read_sync_files", () => []);
    fake.bridge.handle("write_sync_file", () => null);
    const result = await new IpcSyncService().exportChanges(
      PASSPHRASE,
      "/sync",
    );
    expect(result.success && result.data.transportKind).toBe("filesystem");
    const [{ filePath }] = fake.callsOf("write_sync_file");
    expect(filePath).toMatch(
      new RegExp(`^/sync/\\d{4}-.*Z-${ME}\\.tavrin\\.sync\\.enc$`),
    );
  });
});

describe("every pass", () => {
  const wrongPassphrase = "wrong horse";

  it.each([
    ["another device's artifact", OTHER],
    ["only this device's own artifact", ME],
  ])(
    "with a passphrase that opens %s is refused before it writes, imports or moves a mark",
    async (_case, writer) => {
      const cloud = groupCloud();
      storeBatch(cloud, writer, "2025-03-01T10:00:00.000Z", [
        entryChange("e1", "written before"),
      ]);
      const device = configuredDevice();
      device.changes = [entryChange("e2", "typed here")];
      const fake = installFakeSync(cloud, device);
      const before = cloud.ids;

      expect(
        await service().syncPass(wrongPassphrase, DEFAULT_SYNC_TARGET),
      ).toEqual({
        exported: { success: false, error: PASSPHRASE_MISMATCH },
        imported: null,
      });
      expect(cloud.ids).toEqual(before);
      expect(fake.device.meta.size).toBe(0);
      expect(fake.device.applied).toEqual([]);
      expect(fake.callsOf("derive_key")).toHaveLength(1);
    },
  );

  it("on a cloud without artifacts has nothing to check, and gives an empty cloud the device's salt", async () => {
    const fake = installFakeSync(new FakeCloud(), configuredDevice());
    const pass = await service().syncPass(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(pass.exported.success && pass.imported?.success).toBe(true);
    expect(fake.cloud.find(SALT_ARTIFACT_ID)!.payload).toEqual(
      saltRecord(SALT),
    );
  });

  it("derives one key for its export and its import, and a failed export does not keep the import out", async () => {
    const cloud = groupCloud();
    storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("e1", "from the other device"),
    ]);
    const device = configuredDevice();
    device.changes = [entryChange("e2", "typed here")];
    const fake = installFakeSync(cloud, device);
    fake.fail("cloudkit_write_artifact", "Cloud folder is read-only");

    const pass = await service().syncPass(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(pass.exported).toEqual({
      success: false,
      error: "Unknown error during export: Cloud folder is read-only",
    });
    expect(pass.imported?.success && pass.imported.data.importedCount).toBe(1);
    expect(fake.device.meta.has(ME)).toBe(false);
    expect(fake.callsOf("derive_key")).toHaveLength(1);
  });

  it("tells the page when it changed the journal, and only then", async () => {
    const { onJournalImport } = await import("@/lib/journalImports");
    const heard = vi.fn();
    const stop = onJournalImport(heard);
    const cloud = groupCloud();
    const fake = installFakeSync(cloud, configuredDevice());
    const sync = service();
    await sync.syncPass(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(heard).not.toHaveBeenCalled();

    storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("e1", "from the other device"),
    ]);
    await sync.syncPass(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(heard).toHaveBeenCalledTimes(1);
    expect(fake.device.applied).toHaveLength(1);
    stop();
  });
});

describe("a split salt", () => {
  const OLD_SALT = "b2xkc2FsdG9sZHNhbHRvbGRzYWx0b2xkc2FsdG9sZHM=";

  /** This device on OLD_SALT with an artifact under it; the cloud's salt is SALT. */
  function splitDevice() {
    const cloud = groupCloud();
    const mine = storeBatch(
      cloud,
      ME,
      "2025-03-01T09:00:00.000Z",
      [entryChange("e0", "mine")],
      fakeKey(PASSPHRASE, OLD_SALT),
    );
    const device = new FakeDevice({ salt: OLD_SALT, deviceId: ME });
    device.meta.set(ME, "2025-03-01T09:00:00.000Z");
    device.appliedRecords.set("some-record", "tag");
    device.changes = [
      entryChange("e0", "mine", "2025-03-01T08:00:00+00:00"),
      entryChange("e9", "later", "2025-03-01T09:30:00+00:00"),
    ];
    return { cloud, mine, device };
  }

  it("heals: the device adopts the cloud's salt, sends its whole journal again with the stored stamps, then drops its old artifacts", async () => {
    const { cloud, mine, device } = splitDevice();
    storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("e1", "from the other device"),
    ]);
    const fake = installFakeSync(cloud, device);

    const pass = await service().syncPass(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(pass.exported.success && pass.exported.data.changeCount).toBe(2);
    expect(pass.imported?.success && pass.imported.data.importedCount).toBe(1);
    expect(fake.device.config).toEqual({ salt: SALT, deviceId: ME });
    // The whole journal went out, as stored, under the shared key.
    expect(fake.callsOf("get_changes_from_database")).toEqual([{}]);
    const sent = fake.callsOf("encrypt_data")[0];
    expect(sent.key).toEqual(KEY);
    expect(
      JSON.parse(new TextDecoder().decode(sent.data as Uint8Array)).changes,
    ).toEqual(device.changes);
    expect(cloud.find(mine.id)).toBeUndefined();
    expect(fake.device.appliedRecords.has("some-record")).toBe(false);
    // The salt record stays as it was.
    expect(cloud.find(SALT_ARTIFACT_ID)!.payload).toEqual(saltRecord(SALT));
  });

  it("heals when no other device has an artifact yet", async () => {
    const { cloud, device } = splitDevice();
    const fake = installFakeSync(cloud, device);
    const pass = await service().syncPass(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(pass.exported.success).toBe(true);
    expect(fake.device.config!.salt).toBe(SALT);
  });

  it("keeps the old salt until its journal is out under the new one, so a failed export is tried again", async () => {
    const { cloud, mine, device } = splitDevice();
    const fake = installFakeSync(cloud, device);
    fake.fail("cloudkit_write_artifact", "Cloud folder is full");
    const failedPass = await service().syncPass(
      PASSPHRASE,
      DEFAULT_SYNC_TARGET,
    );
    expect(failedPass.exported.success).toBe(false);
    expect(fake.device.config!.salt).toBe(OLD_SALT);
    expect(cloud.find(mine.id)).toBeDefined();

    fake.heal("cloudkit_write_artifact");
    const pass = await service().syncPass(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(pass.exported.success && pass.exported.data.changeCount).toBe(2);
    expect(fake.device.config!.salt).toBe(SALT);
    expect(cloud.find(mine.id)).toBeUndefined();
  });

  it("is refused when the passphrase opens nothing under the cloud's salt, and nothing changes", async () => {
    const { cloud, device } = splitDevice();
    storeBatch(
      cloud,
      OTHER,
      "2025-03-01T10:00:00.000Z",
      [],
      Uint8Array.of(9, 9),
    );
    const before = cloud.ids;
    const fake = installFakeSync(cloud, device);
    expect(await service().syncPass(PASSPHRASE, DEFAULT_SYNC_TARGET)).toEqual({
      exported: { success: false, error: PASSPHRASE_MISMATCH },
      imported: null,
    });
    expect(fake.device.config!.salt).toBe(OLD_SALT);
    expect(cloud.ids).toEqual(before);
    expect(fake.device.meta.get(ME)).toBe("2025-03-01T09:00:00.000Z");
  });
});

describe("applied artifacts", () => {
  it("are passed over unread by the next pass; a record written again is read again", async () => {
    const cloud = groupCloud();
    const theirs = storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("e1", "from the other device"),
    ]);
    const mine = storeBatch(cloud, ME, "2025-03-01T11:00:00.000Z", []);
    const fake = installFakeSync(cloud, configuredDevice());
    const sync = service();
    await sync.importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(fake.device.applied).toHaveLength(1);
    expect([...fake.device.appliedRecords.keys()].sort()).toEqual(
      [theirs.id, mine.id].sort(),
    );

    const reads = () =>
      fake.callsOf("cloudkit_read_artifact").map((a) => a.artifactId);
    const readsBefore = reads().length;
    const acknowledged = fake.callsOf("cloudkit_mark_processed").length;
    const second = await sync.importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(second.success && second.data.importedCount).toBe(0);
    // The salt and the passphrase check; no batch, no acknowledgement.
    expect(reads().slice(readsBefore)).toEqual([SALT_ARTIFACT_ID, mine.id]);
    expect(fake.callsOf("cloudkit_mark_processed")).toHaveLength(acknowledged);
    expect(fake.device.applied).toHaveLength(1);

    // A file-sync tool may bring another version under the same name.
    storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("e1", "a newer version", "2025-03-01T12:00:00+00:00"),
    ]);
    await sync.importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(fake.device.applied).toHaveLength(2);
  });

  it("a batch holding rows stamped more than a day ahead is applied but not counted as done", async () => {
    const cloud = groupCloud();
    const ahead = storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("e1", "from a wrong clock", "2100-01-01T00:00:00+00:00"),
    ]);
    const fake = installFakeSync(cloud, configuredDevice());
    const sync = service();
    await sync.importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(fake.device.appliedRecords.has(ahead.id)).toBe(false);
    expect(console.warn).toHaveBeenCalledWith(
      expect.stringContaining(`of device ${OTHER} holds changes stamped`),
    );
    await sync.importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(fake.device.applied).toHaveLength(2);
  });

  it("a failed apply leaves the batch to the next pass", async () => {
    const cloud = groupCloud();
    const theirs = storeBatch(cloud, OTHER, "2025-03-01T10:00:00.000Z", [
      entryChange("e1", "from the other device"),
    ]);
    const fake = installFakeSync(cloud, configuredDevice());
    fake.fail("apply_changes_to_database", "database is locked");
    const sync = service();
    const first = await sync.importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(first.success && first.data.importedCount).toBe(0);
    expect(fake.device.appliedRecords.has(theirs.id)).toBe(false);
    fake.heal("apply_changes_to_database");
    const second = await sync.importChanges(PASSPHRASE, DEFAULT_SYNC_TARGET);
    expect(second.success && second.data.importedCount).toBe(1);
  });
});
