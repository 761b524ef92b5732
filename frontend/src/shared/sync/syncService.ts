// The front end's orchestrator of sync: setting a device up, export and import
// passes against a transport, and reset. The back end offers only primitives;
// the order of the calls, what is skipped, acknowledged or fatal lives here.
// Every operation answers a SyncResult and never throws.

import {
  applyChangesToDatabase,
  clearSyncMetadata,
  decryptData,
  deleteSyncConfig,
  deriveKey,
  encryptData,
  getChangesFromDatabase,
  getLastSyncTime,
  loadSyncConfig,
  saveSyncConfig,
  updateLastSyncTime,
} from "@/lib/commands";
import type { Bytes, SyncChange, SyncConfig } from "@/lib/records";
import {
  SALT_ARTIFACT_ID,
  type SyncFile,
  artifactName,
  currentTimestamp,
  generateDeviceId,
  generateSalt,
  isSyncArtifactName,
  parseArtifactName,
  readSaltRecord,
  readSyncFile,
  saltRecord,
  utf8Bytes,
  utf8Text,
} from "./artifacts";
import {
  FilesystemTransport,
  type SyncArtifact,
  type SyncTransport,
} from "./transports";
import type { SyncTarget, SyncTargetInput } from "./target";

export type SyncResult<T> =
  { success: true; data: T } | { success: false; error: string };

export interface ExportData {
  changeCount: number;
  exportedAt: string;
  artifactId?: string;
  filename?: string;
  transportKind?: string;
}

export interface ImportData {
  importedCount: number;
  processedFiles: string[];
  processedArtifactIds: string[];
  transportKind: string;
}

export const NOT_CONFIGURED = "Sync not configured. Please set up sync first.";
export const PASSPHRASE_MISMATCH =
  "Passphrase does not match the one used on your other devices";

// How many of the other devices' newest artifacts setup tries to open.
const PASSPHRASE_PROBES = 3;
// How many artifacts a pass opens at once: enough to keep the back end's
// workers busy, few enough that large batches do not pile up in memory.
const OPEN_AT_ONCE = 4;

interface OpenedArtifact {
  artifact: SyncArtifact;
  file: SyncFile;
}

/** `run` over `items`, at most OPEN_AT_ONCE at a time; results in item order. */
async function mapLimited<T, R>(
  items: T[],
  run: (item: T) => Promise<R>,
): Promise<R[]> {
  const results: R[] = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      results[index] = await run(items[index]);
    }
  };
  await Promise.all(
    Array.from({ length: Math.min(OPEN_AT_ONCE, items.length) }, worker),
  );
  return results;
}

/**
 * The text of a failed operation: an error's own message, or `unknown` for a
 * command's bare error text (and anything else that is not an Error), whose
 * cause then goes to the console only.
 */
function failureText(error: unknown, unknown: string): string {
  if (error instanceof Error && error.message) return error.message;
  console.error(`[SyncService] ${unknown}:`, error);
  return unknown;
}

function describeFailure(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** An error whose message the caller shows as it is. */
class SyncError extends Error {}

/** An artifact that setup opened to check the passphrase, with the key that opened it. */
interface ProbedArtifact {
  id: string;
  key: Bytes;
  plain: Bytes;
}

function sameBytes(a: Bytes, b: Bytes): boolean {
  return a.length === b.length && a.every((value, i) => value === b[i]);
}

export abstract class BaseSyncService {
  protected readonly transport: SyncTransport;
  // Setup's passphrase check opens another device's artifact, on a new device
  // usually the one that holds its whole journal; the import that follows
  // takes it from here instead of reading and opening it again.
  private probed: ProbedArtifact | null = null;

  constructor(transport: SyncTransport) {
    this.transport = transport;
  }

  // ---- primitives --------------------------------------------------------
  abstract loadConfig(): Promise<SyncConfig | null>;
  abstract saveConfig(config: SyncConfig): Promise<void>;
  abstract deriveKey(passphrase: string, salt: string): Promise<Bytes>;
  abstract encrypt(data: Bytes, key: Bytes): Promise<Bytes>;
  abstract decrypt(data: Bytes, key: Bytes): Promise<Bytes>;
  abstract getChangesFromDatabase(since?: string): Promise<SyncChange[]>;
  abstract applyChangesToDatabase(changes: SyncChange[]): Promise<number>;
  abstract updateLastSyncTime(deviceId: string, time: string): Promise<void>;
  abstract getLastSyncTimeFromDb(deviceId: string): Promise<string | null>;
  abstract deleteConfig(): Promise<void>;
  abstract clearSyncMetadata(): Promise<void>;

  generateDeviceId(): string {
    return generateDeviceId();
  }

  generateSalt(): string {
    return generateSalt();
  }

  getCurrentTimestamp(): string {
    return currentTimestamp();
  }

  stringToUint8Array(text: string): Uint8Array {
    return new TextEncoder().encode(text);
  }

  uint8ArrayToString(bytes: Uint8Array): string {
    return utf8Text(bytes);
  }

  resolveTarget(target: SyncTargetInput): SyncTarget {
    return this.transport.normalizeTarget(target);
  }

  async isConfigured(): Promise<boolean> {
    try {
      return (await this.loadConfig()) !== null;
    } catch {
      return false;
    }
  }

  // ---- setup -------------------------------------------------------------

  async setupSync(
    passphrase: string,
    target?: SyncTargetInput,
  ): Promise<SyncResult<{ exportedAt: string }>> {
    this.probed = null;
    try {
      const shared =
        target === undefined ? this.localSalt() : await this.sharedSalt(target);
      const config: SyncConfig = {
        salt: shared.salt,
        deviceId: this.generateDeviceId(),
      };
      const key = await this.deriveKey(passphrase, config.salt);
      if (target !== undefined && shared.fromCloud) {
        await this.checkPassphrase(key, target);
      }
      await this.saveConfig(config);
      return {
        success: true,
        data: { exportedAt: this.getCurrentTimestamp() },
      };
    } catch (error) {
      this.probed = null;
      return {
        success: false,
        error: failureText(error, "Unknown error during sync setup"),
      };
    }
  }

  private localSalt(): { salt: string; fromCloud: boolean } {
    console.log("[SyncService] No sync target provided, generating local salt");
    return { salt: this.generateSalt(), fromCloud: false };
  }

  /**
   * The target's shared salt: the stored one, or a new one uploaded for the
   * other devices. When neither works the device goes on with a salt of its
   * own that it does not upload.
   */
  private async sharedSalt(
    target: SyncTargetInput,
  ): Promise<{ salt: string; fromCloud: boolean }> {
    console.log("[SyncService] Checking for existing salt in CloudKit...");
    try {
      const existing = await this.downloadSharedSalt(target);
      if (existing !== null) {
        console.log("[SyncService] ✓ Found existing salt from another device");
        return { salt: existing, fromCloud: true };
      }
      console.log("[SyncService] No existing salt found, generating new one");
      const salt = this.generateSalt();
      console.log("[SyncService] Uploading salt to CloudKit...");
      try {
        await this.uploadSharedSalt(target, salt);
      } catch (uploadError) {
        // Another device may have created the record meanwhile: its salt wins.
        const winner = await this.downloadSharedSalt(target);
        if (winner === null) throw uploadError;
        console.log(
          "[SyncService] ✓ Another device uploaded a salt first; using it",
        );
        return { salt: winner, fromCloud: true };
      }
      console.log("[SyncService] ✓ Salt uploaded successfully");
      return { salt, fromCloud: false };
    } catch (error) {
      console.error(
        "[SyncService] ERROR: Failed to check/upload shared salt:",
        error,
      );
      console.error("[SyncService] Error details:", describeFailure(error));
      return { salt: this.generateSalt(), fromCloud: false };
    }
  }

  /**
   * Fails setup when the passphrase opens none of the other devices' newest
   * artifacts and each of them failed to decrypt; otherwise every later pass
   * would "succeed" while opening nothing.
   */
  private async checkPassphrase(
    key: Bytes,
    targetInput: SyncTargetInput,
  ): Promise<void> {
    const target = this.resolveTarget(targetInput);
    let artifacts: SyncArtifact[];
    try {
      artifacts = await this.transport.listArtifacts(target);
    } catch (error) {
      console.warn(
        "[SyncService] Could not list artifacts to check the passphrase:",
        error,
      );
      return;
    }
    // The smallest first: one that opens is enough.
    const probes = artifacts
      .filter((artifact) => isSyncArtifactName(artifact.id))
      .slice(0, PASSPHRASE_PROBES)
      .sort(
        (a, b) => (a.metadata.changeCount ?? 0) - (b.metadata.changeCount ?? 0),
      );
    if (probes.length === 0) return;
    let wrongKey = 0;
    for (const artifact of probes) {
      let data: Bytes;
      try {
        data = await this.transport.readArtifact(target, artifact.id);
      } catch {
        continue;
      }
      try {
        this.probed = {
          id: artifact.id,
          key,
          plain: await this.decrypt(data, key),
        };
        return;
      } catch {
        wrongKey += 1;
      }
    }
    if (wrongKey === probes.length) throw new SyncError(PASSPHRASE_MISMATCH);
  }

  async uploadSharedSalt(target: SyncTargetInput, salt: string): Promise<void> {
    console.log(
      `[SyncService] uploadSharedSalt: Starting upload with artifactId: ${SALT_ARTIFACT_ID}`,
    );
    const resolved = this.resolveTarget(target);
    const content = saltRecord(salt);
    if (this.transport.ensureTarget) {
      console.log("[SyncService] uploadSharedSalt: Ensuring target exists...");
      await this.transport.ensureTarget(resolved);
    }
    console.log("[SyncService] uploadSharedSalt: Writing salt artifact...");
    const written = await this.transport.writeArtifact(resolved, content, {
      artifactId: SALT_ARTIFACT_ID,
      createdAt: this.getCurrentTimestamp(),
    });
    console.log(
      "[SyncService] uploadSharedSalt: Salt artifact written with ID:",
      written.id,
    );
  }

  /**
   * The shared salt, or null when the target holds no salt record. Absence is
   * read from a listing, never guessed from a failed read: a read that fails
   * for any other reason (a time-out) must not lead to a second salt.
   */
  async downloadSharedSalt(target: SyncTargetInput): Promise<string | null> {
    try {
      console.log("[SyncService] downloadSharedSalt: Resolving target...");
      const resolved = this.resolveTarget(target);
      console.log(
        "[SyncService] downloadSharedSalt: Target resolved:",
        resolved.identifier,
      );
      if (this.transport.ensureTarget) {
        console.log(
          "[SyncService] downloadSharedSalt: Ensuring target exists...",
        );
        await this.transport.ensureTarget(resolved);
      }
      console.log(
        `[SyncService] downloadSharedSalt: Attempting to read salt artifact with ID: ${SALT_ARTIFACT_ID}`,
      );
      // Absence comes from the listing; the line keeps its usual wording.
      const listed = await this.transport.listArtifacts(resolved);
      if (!listed.some((artifact) => artifact.id === SALT_ARTIFACT_ID)) {
        console.log(
          "[SyncService] downloadSharedSalt: Salt artifact not found (read failed):",
          `not among the ${listed.length} listed artifacts`,
        );
        return null;
      }
      const bytes = await this.transport.readArtifact(
        resolved,
        SALT_ARTIFACT_ID,
      );
      console.log(
        "[SyncService] downloadSharedSalt: Salt artifact read successfully, size:",
        bytes.length,
        "bytes",
      );
      const text = utf8Text(bytes);
      console.log("[SyncService] downloadSharedSalt: Decoded salt JSON:", text);
      const salt = readSaltRecord(text);
      console.log(
        "[SyncService] downloadSharedSalt: Salt extracted successfully",
      );
      return salt;
    } catch (error) {
      console.error(
        "[SyncService] downloadSharedSalt: Unexpected error:",
        error,
      );
      throw error;
    }
  }

  // ---- export ------------------------------------------------------------

  async exportChanges(
    passphrase: string,
    target: SyncTargetInput,
  ): Promise<SyncResult<ExportData>> {
    try {
      const resolved = this.resolveTarget(target);
      console.log(
        "[BaseSyncService] exportChanges called with target:",
        resolved.identifier,
      );
      const config = await this.loadConfig();
      console.log("[BaseSyncService] config loaded:", config ? "yes" : "no");
      if (!config) return { success: false, error: NOT_CONFIGURED };

      const lastSync = await this.getLastSyncTimeFromDb(config.deviceId);
      console.log(
        "[BaseSyncService] lastSync:",
        lastSync,
        "(null means first sync)",
      );
      // Taken before gathering, so a change saved meanwhile goes out next time.
      const exportedAt = this.getCurrentTimestamp();
      const changes = await this.getChangesFromDatabase(lastSync ?? undefined);
      console.log(
        "[BaseSyncService] changes retrieved from DB:",
        changes.length,
      );
      if (changes.length === 0) {
        console.log("[BaseSyncService] No changes found");
        if (lastSync !== null) {
          console.log("[BaseSyncService] Not first sync, skipping export");
          return {
            success: true,
            data: { changeCount: 0, exportedAt: this.getCurrentTimestamp() },
          };
        }
        console.log(
          "[BaseSyncService] First sync with no data, creating marker file anyway",
        );
      }

      const file: SyncFile = { deviceId: config.deviceId, exportedAt, changes };
      console.log(
        "[BaseSyncService] Creating sync file with",
        changes.length,
        "changes",
      );
      const key = await this.deriveKey(passphrase, config.salt);
      const sealed = await this.encrypt(utf8Bytes(JSON.stringify(file)), key);
      if (this.transport.ensureTarget) {
        await this.transport.ensureTarget(resolved);
      }
      const name = artifactName(exportedAt, config.deviceId);
      const written = await this.transport.writeArtifact(resolved, sealed, {
        artifactId: name,
        deviceId: config.deviceId,
        exportedAt,
        changeCount: changes.length,
      });
      console.log(
        "[BaseSyncService] Sync artifact written successfully:",
        written.id,
      );
      await this.updateLastSyncTime(config.deviceId, exportedAt);
      return {
        success: true,
        data: {
          changeCount: changes.length,
          artifactId: written.id,
          filename: written.metadata.artifactId ?? written.id,
          transportKind: this.transport.kind,
          exportedAt,
        },
      };
    } catch (error) {
      return {
        success: false,
        error: failureText(error, "Unknown error during export"),
      };
    }
  }

  // ---- import ------------------------------------------------------------

  async importChanges(
    passphrase: string,
    target: SyncTargetInput,
  ): Promise<SyncResult<ImportData>> {
    let config: SyncConfig | null;
    let resolved: SyncTarget;
    let artifacts: SyncArtifact[];
    try {
      config = await this.loadConfig();
      if (!config) return { success: false, error: NOT_CONFIGURED };
      resolved = this.resolveTarget(target);
      artifacts = await this.transport.listArtifacts(resolved);
    } catch (error) {
      return {
        success: false,
        error: failureText(error, "Unknown error during import"),
      };
    }

    const { deviceId, salt } = config;
    const probed = this.probed;
    this.probed = null;
    // One derivation per pass, not per artifact; a failure stays the answer
    // for every artifact of the pass.
    let key: Promise<Bytes> | undefined;
    const passKey = () => (key ??= this.deriveKey(passphrase, salt));
    const skipped = (artifact: SyncArtifact, error: unknown) =>
      console.warn(`Failed to process sync artifact ${artifact.id}:`, error);

    // This device's own artifacts are known by their listing and need no
    // opening: they are only acknowledged. Opening is most of a pass and waits
    // on commands, so the others are opened a few at a time.
    const listed = artifacts.filter((artifact) =>
      isSyncArtifactName(artifact.id),
    );
    const own = listed.filter((artifact) => writerOf(artifact) === deviceId);
    const opened = await mapLimited(
      listed.filter((artifact) => writerOf(artifact) !== deviceId),
      async (artifact): Promise<OpenedArtifact | null> => {
        try {
          const plain =
            probed?.id === artifact.id && sameBytes(probed.key, await passKey())
              ? probed.plain
              : await this.decrypt(
                  await this.transport.readArtifact(resolved, artifact.id),
                  await passKey(),
                );
          return { artifact, file: readSyncFile(utf8Text(plain)) };
        } catch (error) {
          skipped(artifact, error);
          return null;
        }
      },
    );
    const theirs = opened.filter(
      (item): item is OpenedArtifact =>
        item !== null && item.file.deviceId !== deviceId,
    );

    const importedCount = await this.applyBatches(
      theirs.map(({ file }) => file.changes),
    );
    await this.recordSyncTimes(theirs.map(({ file }) => file));

    // Own artifacts are acknowledged and kept; applied ones let go.
    const acknowledgements = [
      ...own.map((artifact) => ({ artifact, keep: true })),
      ...opened.flatMap((item) =>
        item
          ? [
              {
                artifact: {
                  id: item.artifact.id,
                  metadata: {
                    ...item.artifact.metadata,
                    deviceId: item.file.deviceId,
                    exportedAt: item.file.exportedAt,
                  },
                },
                keep: item.file.deviceId === deviceId,
              },
            ]
          : [],
      ),
    ];
    await mapLimited(acknowledgements, async ({ artifact, keep }) => {
      try {
        await this.transport.markArtifactProcessed?.(resolved, artifact, {
          keepRemoteCopy: keep,
          changeToken: artifact.metadata.changeToken,
        });
      } catch (error) {
        skipped(artifact, error);
      }
    });

    const processed = theirs.map(({ artifact }) => artifact.id);
    return {
      success: true,
      data: {
        importedCount,
        processedFiles: processed,
        processedArtifactIds: [...processed],
        transportKind: this.transport.kind,
      },
    };
  }

  /**
   * Applies other devices' batches, in list order, in one transaction; when
   * that fails, each batch on its own, so that one bad batch keeps only
   * itself out. Answers how many changes were applied.
   */
  private async applyBatches(batches: SyncChange[][]): Promise<number> {
    if (batches.length <= 1) {
      return batches.length === 0 ? 0 : this.applyChangesToDatabase(batches[0]);
    }
    const all = batches.flat();
    const count = await this.applyChangesToDatabase(all);
    if (count > 0 || all.length === 0) return count;
    let total = 0;
    for (const batch of batches) {
      total += await this.applyChangesToDatabase(batch);
    }
    return total;
  }

  /**
   * Leaves each device's sync time where applying its batches one by one in
   * list order would: at its last batch's time. A time already stored is not
   * written again, so a pass that finds nothing new writes nothing.
   */
  private async recordSyncTimes(files: SyncFile[]): Promise<void> {
    const last = new Map<string, string>();
    for (const file of files) last.set(file.deviceId, file.exportedAt);
    for (const [device, exportedAt] of last) {
      if ((await this.getLastSyncTimeFromDb(device)) !== exportedAt) {
        await this.updateLastSyncTime(device, exportedAt);
      }
    }
  }

  // ---- reset -------------------------------------------------------------

  /**
   * Forgets this device's sync identity and removes the artifacts it wrote.
   * Other devices' artifacts and the shared salt stay: they are what the
   * other devices, and this one when set up again, still need.
   */
  async resetSync(
    target?: SyncTargetInput,
  ): Promise<SyncResult<{ exportedAt: string }>> {
    try {
      const config = await this.loadConfig();
      await this.deleteConfig();
      await this.clearSyncMetadata();
      if (target !== undefined) {
        const resolved = this.resolveTarget(target);
        if (this.transport.deleteArtifacts && config) {
          try {
            const own = (await this.transport.listArtifacts(resolved))
              .filter(
                (artifact) =>
                  isSyncArtifactName(artifact.id) &&
                  writerOf(artifact) === config.deviceId,
              )
              .map((artifact) => artifact.id);
            if (own.length > 0) {
              await this.transport.deleteArtifacts(resolved, own);
            }
          } catch (error) {
            console.warn(
              "[SyncService] Failed to delete sync artifacts during reset:",
              error,
            );
          }
        }
      }
      return {
        success: true,
        data: { exportedAt: this.getCurrentTimestamp() },
      };
    } catch (error) {
      console.error("[SyncService] Reset sync failed:", error);
      if (error instanceof Error)
        return { success: false, error: error.message };
      if (typeof error === "string") return { success: false, error };
      return {
        success: false,
        error: `Unknown error during sync reset: ${JSON.stringify(error)}`,
      };
    }
  }
}

/** The device that wrote an artifact, as its listing or its name tells. */
function writerOf(artifact: SyncArtifact): string | null | undefined {
  return artifact.metadata.deviceId ?? parseArtifactName(artifact.id).deviceId;
}

/** Logs `what` with the failure and gives `fallback`. */
async function orElse<T>(
  run: () => Promise<T>,
  what: string,
  fallback: T,
): Promise<T> {
  try {
    return await run();
  } catch (error) {
    console.error(what, error);
    return fallback;
  }
}

/** Fails with `failure`, logging `what` with the cause when given. */
async function orFail<T>(
  run: () => Promise<T>,
  failure: string,
  what?: string,
): Promise<T> {
  try {
    return await run();
  } catch (error) {
    if (what) console.error(what, error);
    throw new SyncError(failure);
  }
}

/** The sync service over the back end's raw commands. */
export class IpcSyncService extends BaseSyncService {
  constructor(transport: SyncTransport = new FilesystemTransport()) {
    super(transport);
  }

  loadConfig(): Promise<SyncConfig | null> {
    return orElse(loadSyncConfig, "Failed to load sync config:", null);
  }

  async saveConfig(config: SyncConfig): Promise<void> {
    await orFail(
      () => saveSyncConfig(config),
      "Failed to save sync configuration",
      "Failed to save sync config:",
    );
  }

  deriveKey(passphrase: string, salt: string): Promise<Bytes> {
    return orFail(
      () => deriveKey(passphrase, salt),
      "Failed to derive encryption key",
    );
  }

  encrypt(data: Bytes, key: Bytes): Promise<Bytes> {
    return orFail(() => encryptData(data, key), "Encryption failed");
  }

  decrypt(data: Bytes, key: Bytes): Promise<Bytes> {
    return orFail(() => decryptData(data, key), "Decryption failed");
  }

  getChangesFromDatabase(since?: string): Promise<SyncChange[]> {
    return orElse(
      () => getChangesFromDatabase(since),
      "Failed to get changes from database:",
      [],
    );
  }

  applyChangesToDatabase(changes: SyncChange[]): Promise<number> {
    return orElse(
      () => applyChangesToDatabase(changes),
      "Failed to apply changes to database:",
      0,
    );
  }

  async updateLastSyncTime(deviceId: string, time: string): Promise<void> {
    await orElse(
      () => updateLastSyncTime(deviceId, time),
      "Failed to update last sync time:",
      undefined,
    );
  }

  getLastSyncTimeFromDb(deviceId: string): Promise<string | null> {
    return orElse(
      () => getLastSyncTime(deviceId),
      "Failed to get last sync time:",
      null,
    );
  }

  async deleteConfig(): Promise<void> {
    await orFail(
      deleteSyncConfig,
      "Failed to delete sync configuration",
      "Failed to delete sync config:",
    );
  }

  async clearSyncMetadata(): Promise<void> {
    await orFail(
      clearSyncMetadata,
      "Failed to clear sync metadata",
      "Failed to clear sync metadata:",
    );
  }
}
