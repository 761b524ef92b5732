// A fake back end for the sync service: a cloud zone shared by any number of
// devices, and per device its sync configuration, sync times and changes.
// Sealing is a stand-in that only the right key opens; a command fails the
// way the shell rejects it, with an Error holding the command's text.

import type {
  AppliedSyncRecord,
  CloudKitArtifactMetadata,
  SyncChange,
  SyncConfig,
} from "@/lib/records";
import { type FakeBridge, installFakeBridge } from "./fakeBridge";

export interface StoredRecord {
  id: string;
  payload: Uint8Array;
  metadata: CloudKitArtifactMetadata;
}

export class FakeCloud {
  /** Newest first, as the store lists them. */
  records: StoredRecord[] = [];
  private tag = 0;

  get ids(): string[] {
    return this.records.map((r) => r.id);
  }

  find(id: string): StoredRecord | undefined {
    return this.records.find((r) => r.id === id);
  }

  write(
    id: string,
    payload: Uint8Array,
    metadata: CloudKitArtifactMetadata,
  ): StoredRecord {
    this.tag += 1;
    const stored: StoredRecord = {
      id,
      payload,
      metadata: {
        artifactId: null,
        deviceId: metadata.deviceId ?? null,
        exportedAt: metadata.exportedAt ?? null,
        changeCount: metadata.changeCount ?? null,
        changeToken: `tag-${this.tag}`,
        zoneName: "PrivateJournalZone",
        databaseScope: "private",
      },
    };
    this.records = [stored, ...this.records.filter((r) => r.id !== id)];
    return stored;
  }
}

export class FakeDevice {
  config: SyncConfig | null = null;
  meta = new Map<string, string>();
  /** Rows as get_changes_from_database gathers them. */
  changes: SyncChange[] = [];
  /** The changes of every apply_changes_to_database call. */
  applied: SyncChange[][] = [];
  /** The sync records noted as applied: name → change tag. */
  appliedRecords = new Map<string, string>();

  constructor(config?: SyncConfig) {
    this.config = config ?? null;
  }
}

// The stand-in key: a function of passphrase and salt, 32 bytes.
export function fakeKey(passphrase: string, salt: string): Uint8Array {
  let seed = 7;
  for (const ch of passphrase + "\u0000" + salt) {
    seed = (seed * 31 + ch.codePointAt(0)!) % 65521;
  }
  return Uint8Array.from({ length: 32 }, (_, i) => (seed + i * 17) % 256);
}

/** Seals `data` so that only `key` opens it. */
export function fakeSeal(data: Uint8Array, key: Uint8Array): Uint8Array {
  const sealed = new Uint8Array(data.length + 2);
  sealed.set([key[0], key[1]]);
  sealed.set(data, 2);
  return sealed;
}

export function sealedBatch(
  key: Uint8Array,
  file: { deviceId: string; exportedAt: string; changes: SyncChange[] },
): Uint8Array {
  return fakeSeal(new TextEncoder().encode(JSON.stringify(file)), key);
}

export const SALT = "c2FsdHNhbHRzYWx0c2FsdHNhbHRzYWx0c2FsdHNhbHQ=";

export interface FakeSync {
  bridge: FakeBridge;
  cloud: FakeCloud;
  device: FakeDevice;
  /** Makes every call of `cmd` fail with `text` until healed. */
  fail(cmd: string, text: string): void;
  heal(cmd: string): void;
  /** The arguments of each call of `cmd`, in order. */
  callsOf(cmd: string): Array<Record<string, unknown>>;
}

const shellRejection = (failure: unknown) =>
  typeof failure === "string" ? new Error(failure) : failure;

/** Installs the fake bridge for `device` (a new one by default) over `cloud`. */
export function installFakeSync(
  cloud = new FakeCloud(),
  device = new FakeDevice(),
): FakeSync {
  const failures = new Map<string, unknown>();
  const handlers: Record<string, (args: Record<string, unknown>) => unknown> = {
    cloudkit_ensure_target: () => null,
    cloudkit_list_artifacts: () => ({
      artifacts: cloud.records.map(({ id, metadata }) => ({ id, metadata })),
      nextChangeToken: null,
    }),
    cloudkit_read_artifact: ({ artifactId }) => {
      const found = cloud.find(artifactId as string);
      if (!found) throw `Record not found: "${artifactId as string}"`;
      return found.payload;
    },
    cloudkit_write_artifact: ({ payload, metadata }) => {
      const meta = metadata as CloudKitArtifactMetadata;
      const stored = cloud.write(
        meta.artifactId ?? crypto.randomUUID(),
        payload as Uint8Array,
        meta,
      );
      return { artifact: { id: stored.id, metadata: stored.metadata } };
    },
    cloudkit_delete_artifacts: ({ artifactIds }) => {
      cloud.records = cloud.records.filter(
        (r) => !(artifactIds as string[]).includes(r.id),
      );
      return null;
    },
    cloudkit_mark_processed: () => null,
    load_sync_config: () => device.config,
    save_sync_config: ({ config }) => {
      device.config = config as SyncConfig;
      return { success: true };
    },
    delete_sync_config: () => {
      device.config = null;
      return { success: true };
    },
    derive_key: ({ passphrase, salt }) =>
      fakeKey(passphrase as string, salt as string),
    encrypt_data: ({ data, key }) =>
      fakeSeal(data as Uint8Array, key as Uint8Array),
    decrypt_data: ({ encryptedData, key }) => {
      const sealed = encryptedData as Uint8Array;
      const k = key as Uint8Array;
      if (sealed[0] !== k[0] || sealed[1] !== k[1]) {
        throw "Decryption failed: forged";
      }
      return sealed.subarray(2);
    },
    get_changes_from_database: ({ sinceTimestamp }) =>
      device.changes.filter(
        (c) =>
          sinceTimestamp === undefined ||
          c.updatedAt > (sinceTimestamp as string),
      ),
    apply_changes_to_database: ({ changes }) => {
      device.applied.push(changes as SyncChange[]);
      return (changes as SyncChange[]).length;
    },
    get_last_sync_time: ({ deviceId }) =>
      device.meta.get(deviceId as string) ?? null,
    update_last_sync_time: ({ deviceId, timestamp }) => {
      device.meta.set(deviceId as string, timestamp as string);
      return null;
    },
    clear_sync_metadata: () => {
      device.meta.clear();
      device.appliedRecords.clear();
      return { success: true };
    },
    get_applied_sync_records: () =>
      [...device.appliedRecords].map(([name, changeTag]) => ({
        changeTag,
        name,
      })),
    add_applied_sync_records: ({ records }) => {
      for (const { name, changeTag } of records as AppliedSyncRecord[]) {
        device.appliedRecords.set(name, changeTag);
      }
      return null;
    },
  };
  const bridge = installFakeBridge(
    Object.fromEntries(
      Object.entries(handlers).map(([cmd, handler]) => [
        cmd,
        (args: Record<string, unknown>) => {
          if (failures.has(cmd)) throw shellRejection(failures.get(cmd));
          try {
            return handler(args);
          } catch (error) {
            throw shellRejection(error);
          }
        },
      ]),
    ),
  );
  return {
    bridge,
    cloud,
    device,
    fail: (cmd, text) => void failures.set(cmd, text),
    heal: (cmd) => void failures.delete(cmd),
    callsOf: (cmd) =>
      bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args),
  };
}
