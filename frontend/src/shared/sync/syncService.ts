// The front end's orchestrator of sync: setting a device up, export and import
// passes against a transport, and reset. The back end offers only primitives;
// the order of the calls, what is skipped, acknowledged or fatal lives here.
// Every operation answers a SyncResult and never throws.

import {
  CommandError,
  invoke,
  invokeWithArgsText,
  invokeWithText,
} from "@/lib/commands";
import { announceJournalImport } from "@/lib/journalImports";
import type {
  AppliedSyncRecord,
  Bytes,
  SyncChange,
  SyncConfig,
} from "@/lib/records";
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
  utf8Text,
} from "./artifacts";
import {
  MAX_RECORD_BYTES,
  type SealedBatch,
  changesTextOf,
  sealableBatches,
} from "./batches";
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

/** Gathered changes, and when known their JSON text as JSON.stringify writes it. */
interface GatheredChanges {
  changes: SyncChange[];
  text?: string;
}

export interface ImportData {
  importedCount: number;
  processedFiles: string[];
  processedArtifactIds: string[];
  transportKind: string;
}

/** One pass: its export, then its import (null when the pass was refused before either). */
export interface PassResult {
  exported: SyncResult<ExportData>;
  imported: SyncResult<ImportData> | null;
}

export const NOT_CONFIGURED = "Sync not configured. Please set up sync first.";
export const PASSPHRASE_MISMATCH =
  "Passphrase does not match the one used on your other devices";

// How many artifacts a pass opens at once: enough to keep the back end's
// workers busy, few enough that large batches do not pile up in memory.
const OPEN_AT_ONCE = 4;
// A row stamped further ahead of this device's clock than this waits: a device
// with a wrong clock must not win every later edit.
const CLOCK_SLACK_MS = 24 * 60 * 60 * 1000;

interface OpenedArtifact {
  artifact: SyncArtifact;
  file: SyncFile;
  /** The text of the file's changes, when it serves as it is (changesTextOf). */
  changesText?: string;
}

/**
 * What a pass has made sure of before it exports or imports anything: the
 * configuration (with the cloud's salt, if it adopted it), the listing, the
 * key that opens this sync group's artifacts, and the artifacts the check
 * already opened.
 */
interface Pass {
  config: SyncConfig;
  target: SyncTarget;
  /** The sync artifacts of the listing, newest first. */
  listed: SyncArtifact[];
  key: Bytes;
  opened: Map<string, Bytes>;
  /**
   * Set when the pass moves this device onto the cloud's salt: its artifacts
   * under the salt it gives up. The new salt is saved, and these removed, only
   * once the journal has gone out again under it; until then every pass
   * adopts the salt anew.
   */
  adopted: { staleOwn: string[] } | null;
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

function describeFailure(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The text of a failed operation: an error's own message, or `unknown`
 * followed by a command's failure text, which names the cause.
 */
function failureText(error: unknown, unknown: string): string {
  const fromCommand = error instanceof CommandError;
  if (!fromCommand && error instanceof Error && error.message) {
    return error.message;
  }
  console.error(`[SyncService] ${unknown}:`, error);
  const cause = fromCommand ? error.message : "";
  return cause ? `${unknown}: ${cause}` : unknown;
}

const failed = <T>(
  error: unknown,
  unknown: string,
): { success: false; error: string } & SyncResult<T> => ({
  success: false,
  error: failureText(error, unknown),
});

/** An error whose message the caller shows as it is. */
class SyncError extends Error {}

/** The device that wrote an artifact, as its listing or its name tells. */
function writerOf(artifact: SyncArtifact): string | null | undefined {
  return artifact.metadata.deviceId ?? parseArtifactName(artifact.id).deviceId;
}

/** An artifact as the applied set knows it: its name and its change tag. */
function recordOf(artifact: SyncArtifact): AppliedSyncRecord {
  return { name: artifact.id, changeTag: artifact.metadata.changeToken ?? "" };
}

const recordKey = ({ name, changeTag }: AppliedSyncRecord) =>
  `${name}\n${changeTag}`;

/** The newest artifact of each writer, in list order (the listing is newest first). */
function newestOfEachDevice(artifacts: SyncArtifact[]): SyncArtifact[] {
  const seen = new Set<string | null | undefined>();
  return artifacts.filter((artifact) => {
    const writer = writerOf(artifact);
    if (seen.has(writer)) return false;
    seen.add(writer);
    return true;
  });
}

/**
 * The text of the opened artifacts' changes as one list, when each has its
 * text: the texts of their lists joined, as flatMap joins the lists.
 */
function joinedChanges(items: OpenedArtifact[]): string | undefined {
  const texts = items.map((item) => item.changesText);
  if (!texts.every((text): text is string => text !== undefined)) {
    return undefined;
  }
  if (texts.length === 1) return texts[0];
  const members = texts
    .map((text) => text.slice(1, -1))
    .filter((members) => /\S/.test(members));
  return `[${members.join(",")}]`;
}

/** True when a change of the batch is stamped more than a day ahead of `now`. */
function aheadOfClock(file: SyncFile, now: number): boolean {
  const limit = now + CLOCK_SLACK_MS;
  const ahead = (stamp: unknown) =>
    typeof stamp === "string" && Date.parse(stamp) > limit;
  return file.changes.some(
    (change) => ahead(change.updatedAt) || ahead(change.deletedAt),
  );
}

export abstract class BaseSyncService {
  protected readonly transport: SyncTransport;
  // Setup's passphrase check derives the key and opens another device's
  // artifact, on a new device usually the one that holds its whole journal;
  // the import that follows takes both from here instead of deriving, reading
  // and opening them again.
  private probed: {
    passphrase: string;
    salt: string;
    key: Bytes;
    opened: Map<string, Bytes>;
  } | null = null;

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
  // What a pass cannot pass over: a failure here must fail the pass, never
  // look like a journal without changes.
  protected abstract gatherChanges(since?: string): Promise<SyncChange[]>;
  /**
   * The gathered changes, with their JSON text when the back end's answer is
   * exactly what JSON.stringify writes of them.
   */
  protected async gatherBatch(since?: string): Promise<GatheredChanges> {
    return { changes: await this.gatherChanges(since) };
  }
  /**
   * `changesText`, when given, is a JSON text the back end reads as it reads
   * JSON.stringify's text of `changes`, and goes instead of writing it anew.
   */
  protected abstract applyChanges(
    changes: SyncChange[],
    changesText?: string,
  ): Promise<number>;
  protected abstract appliedRecords(): Promise<AppliedSyncRecord[]>;
  protected abstract addAppliedRecords(
    records: AppliedSyncRecord[],
  ): Promise<void>;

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
      let salt: string;
      let check: (key: Bytes) => Promise<void> = async () => {};
      if (target === undefined) {
        console.log(
          "[SyncService] No sync target provided, generating local salt",
        );
        salt = this.generateSalt();
      } else {
        const resolved = this.resolveTarget(target);
        const shared = await this.sharedSalt(resolved);
        salt = shared.salt;
        // A device set up anew is none of the listed writers: every listed
        // device is another one.
        check = async (key) => {
          const opened = await this.checkKey(
            resolved,
            key,
            newestOfEachDevice(shared.listed),
          );
          this.probed = { passphrase, salt, key, opened };
        };
      }
      const config: SyncConfig = { salt, deviceId: this.generateDeviceId() };
      await check(await this.deriveKey(passphrase, salt));
      await this.saveConfig(config);
      return {
        success: true,
        data: { exportedAt: this.getCurrentTimestamp() },
      };
    } catch (error) {
      this.probed = null;
      return failed(error, "Unknown error during sync setup");
    }
  }

  /**
   * The target's shared salt, the stored one or a new one uploaded for the
   * other devices, with the sync artifacts listed. A salt record that exists
   * but cannot be read, or an upload that fails, fails setup: a salt of this
   * device's own would make it a sync group of one that reports success.
   */
  private async sharedSalt(
    target: SyncTarget,
  ): Promise<{ salt: string; listed: SyncArtifact[] }> {
    console.log("[SyncService] Checking for existing salt in CloudKit...");
    let found: { salt: string | null; listed: SyncArtifact[] };
    try {
      found = await this.findSharedSalt(target);
    } catch (error) {
      throw new SyncError(
        `Could not read the sync salt from the cloud: ${describeFailure(error)}`,
      );
    }
    if (found.salt !== null) {
      console.log("[SyncService] ✓ Found existing salt from another device");
      return { salt: found.salt, listed: found.listed };
    }
    console.log("[SyncService] No existing salt found, generating new one");
    const salt = this.generateSalt();
    console.log("[SyncService] Uploading salt to CloudKit...");
    try {
      await this.uploadSharedSalt(target, salt);
    } catch (uploadError) {
      // Another device may have created the record meanwhile: its salt wins.
      const winner = await this.findSharedSalt(target).catch(() => null);
      if (winner?.salt == null) {
        throw new SyncError(
          `Could not upload the sync salt to the cloud: ${describeFailure(uploadError)}`,
        );
      }
      console.log(
        "[SyncService] ✓ Another device uploaded a salt first; using it",
      );
      return { salt: winner.salt, listed: winner.listed };
    }
    console.log("[SyncService] ✓ Salt uploaded successfully");
    return { salt, listed: found.listed };
  }

  /**
   * Opens the given artifacts, smallest first, until one opens under `key`,
   * and gives what it opened. Fails with the mismatch text only when none
   * opens and at least one failed to open; when none could even be read it
   * fails with the read's failure, since nothing tells whether the key is
   * right. Nothing to open is nothing to check.
   */
  private async checkKey(
    target: SyncTarget,
    key: Bytes,
    candidates: SyncArtifact[],
  ): Promise<Map<string, Bytes>> {
    const size = (artifact: SyncArtifact) =>
      artifact.metadata.changeCount ?? Number.POSITIVE_INFINITY;
    const probes = [...candidates].sort((a, b) => size(a) - size(b));
    let wrongKey = 0;
    let readFailure: unknown = null;
    for (const artifact of probes) {
      let data: Bytes;
      try {
        data = await this.transport.readArtifact(target, artifact.id);
      } catch (error) {
        readFailure ??= error;
        continue;
      }
      try {
        return new Map([[artifact.id, await this.decrypt(data, key)]]);
      } catch {
        wrongKey += 1;
      }
    }
    if (wrongKey > 0) throw new SyncError(PASSPHRASE_MISMATCH);
    if (readFailure !== null) throw readFailure;
    return new Map();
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
    return (await this.findSharedSalt(this.resolveTarget(target))).salt;
  }

  private async findSharedSalt(
    resolved: SyncTarget,
  ): Promise<{ salt: string | null; listed: SyncArtifact[] }> {
    try {
      console.log("[SyncService] downloadSharedSalt: Resolving target...");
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
      const artifacts = await this.transport.listArtifacts(resolved);
      const listed = artifacts.filter((a) => isSyncArtifactName(a.id));
      if (!artifacts.some((artifact) => artifact.id === SALT_ARTIFACT_ID)) {
        // Absence comes from the listing; the line keeps its usual wording.
        console.log(
          "[SyncService] downloadSharedSalt: Salt artifact not found (read failed):",
          `not among the ${artifacts.length} listed artifacts`,
        );
        return { salt: null, listed };
      }
      return { salt: await this.readSalt(resolved), listed };
    } catch (error) {
      console.error(
        "[SyncService] downloadSharedSalt: Unexpected error:",
        error,
      );
      throw error;
    }
  }

  private async readSalt(target: SyncTarget): Promise<string> {
    const bytes = await this.transport.readArtifact(target, SALT_ARTIFACT_ID);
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
  }

  // ---- the start of every pass -------------------------------------------

  /**
   * Makes sure of where this device stands before a pass exports or moves a
   * mark: the cloud's salt is the one every device must use (a device left on
   * another one adopts it), and the passphrase must open this sync group's
   * artifacts. One key serves the whole pass.
   */
  private async beginPass(
    passphrase: string,
    targetInput: SyncTargetInput,
    { ensureTarget }: { ensureTarget: boolean },
  ): Promise<Pass> {
    const config = await this.loadConfig();
    if (!config) throw new SyncError(NOT_CONFIGURED);
    const target = this.resolveTarget(targetInput);
    if (ensureTarget && this.transport.ensureTarget) {
      await this.transport.ensureTarget(target);
    }
    const artifacts = await this.transport.listArtifacts(target);
    const listed = artifacts.filter((a) => isSyncArtifactName(a.id));
    const cloudSalt = await this.cloudSaltOf(target, artifacts, config.salt);
    if (cloudSalt !== null && cloudSalt !== config.salt) {
      return this.adoptSalt(passphrase, config, cloudSalt, target, listed);
    }
    const probed = this.probed;
    this.probed = null;
    if (
      probed &&
      probed.passphrase === passphrase &&
      probed.salt === config.salt
    ) {
      const { key, opened } = probed;
      return { config, target, listed, key, opened, adopted: null };
    }
    const key = await this.deriveKey(passphrase, config.salt);
    const opened = await this.checkKey(target, key, newestOfEachDevice(listed));
    return { config, target, listed, key, opened, adopted: null };
  }

  /**
   * The salt the cloud's salt record holds, creating the record with this
   * device's salt when the cloud has none. Null when it cannot be read: the
   * pass goes on with the configured salt, and the key check still guards it.
   */
  private async cloudSaltOf(
    target: SyncTarget,
    artifacts: SyncArtifact[],
    configured: string,
  ): Promise<string | null> {
    if (!this.transport.keepsSaltRecord) return null;
    try {
      if (artifacts.some((artifact) => artifact.id === SALT_ARTIFACT_ID)) {
        return await this.readSalt(target);
      }
      await this.uploadSharedSalt(target, configured);
      return configured;
    } catch (error) {
      console.warn(
        "[SyncService] Could not check the shared salt; going on with this device's:",
        error,
      );
      return null;
    }
  }

  /**
   * Moves this device onto the cloud's salt when the passphrase opens another
   * device's artifact under it (or no other device has one). Forgetting which
   * artifacts were applied and the export mark makes the coming export send
   * the whole journal again with its stored stamps.
   */
  private async adoptSalt(
    passphrase: string,
    config: SyncConfig,
    salt: string,
    target: SyncTarget,
    listed: SyncArtifact[],
  ): Promise<Pass> {
    const key = await this.deriveKey(passphrase, salt);
    const own = (artifact: SyncArtifact) =>
      writerOf(artifact) === config.deviceId;
    const opened = await this.checkKey(
      target,
      key,
      newestOfEachDevice(listed.filter((artifact) => !own(artifact))),
    );
    console.warn(
      "[SyncService] This device's salt differs from the cloud's; adopting the cloud's and sending this device's journal again",
    );
    await this.clearSyncMetadata();
    this.probed = null;
    return {
      config: { salt, deviceId: config.deviceId },
      target,
      listed,
      key,
      opened,
      adopted: { staleOwn: listed.filter(own).map((artifact) => artifact.id) },
    };
  }

  // ---- a whole pass ------------------------------------------------------

  /**
   * An export, then an import, on one check and one key. A pass the check
   * refuses does neither; a failed export does not keep the import from
   * bringing in what the other devices wrote.
   */
  async syncPass(
    passphrase: string,
    target: SyncTargetInput,
  ): Promise<PassResult> {
    let pass: Pass;
    try {
      pass = await this.beginPass(passphrase, target, { ensureTarget: true });
    } catch (error) {
      return {
        exported: failed(error, "Unknown error during export"),
        imported: null,
      };
    }
    return {
      exported: await this.exportWith(pass),
      imported: await this.importWith(pass),
    };
  }

  // ---- export ------------------------------------------------------------

  async exportChanges(
    passphrase: string,
    target: SyncTargetInput,
  ): Promise<SyncResult<ExportData>> {
    try {
      const pass = await this.beginPass(passphrase, target, {
        ensureTarget: true,
      });
      return await this.exportWith(pass);
    } catch (error) {
      return failed(error, "Unknown error during export");
    }
  }

  private async exportWith(pass: Pass): Promise<SyncResult<ExportData>> {
    try {
      const { config, target } = pass;
      console.log(
        "[BaseSyncService] exportChanges called with target:",
        target.identifier,
      );
      const lastSync = await this.getLastSyncTimeFromDb(config.deviceId);
      console.log(
        "[BaseSyncService] lastSync:",
        lastSync,
        "(null means first sync)",
      );
      // Taken before gathering, so a change saved meanwhile goes out next time.
      const exportedAt = this.getCurrentTimestamp();
      const { changes, text } = await this.gatherBatch(lastSync ?? undefined);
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

      console.log(
        "[BaseSyncService] Creating sync file with",
        changes.length,
        "changes",
      );
      const { batches, tooLarge } = sealableBatches(
        { deviceId: config.deviceId, exportedAt, changes },
        MAX_RECORD_BYTES,
        text,
      );
      let written: SyncArtifact | null = null;
      for (const batch of batches) {
        written = await this.writeBatch(pass, batch);
      }
      await this.updateLastSyncTime(config.deviceId, exportedAt);
      if (pass.adopted) await this.settleAdoption(pass, pass.adopted.staleOwn);
      if (tooLarge.length > 0) throw new SyncError(tooLarge.join(" "));
      const sent = changes.length;
      return {
        success: true,
        data: {
          changeCount: sent,
          artifactId: written?.id,
          filename: written?.metadata.artifactId ?? written?.id,
          transportKind: this.transport.kind,
          exportedAt,
        },
      };
    } catch (error) {
      return failed(error, "Unknown error during export");
    }
  }

  private async writeBatch(
    pass: Pass,
    { file, bytes }: SealedBatch,
  ): Promise<SyncArtifact> {
    const sealed = await this.encrypt(bytes, pass.key);
    const name = artifactName(file.exportedAt, file.deviceId);
    const written = await this.transport.writeArtifact(pass.target, sealed, {
      artifactId: name,
      deviceId: file.deviceId,
      exportedAt: file.exportedAt,
      changeCount: file.changes.length,
    });
    console.log(
      "[BaseSyncService] Sync artifact written successfully:",
      written.id,
    );
    return written;
  }

  /**
   * The journal is out under the cloud's salt: this device keeps that salt,
   * and its old artifacts, which nobody can open any more, go.
   */
  private async settleAdoption(pass: Pass, staleOwn: string[]): Promise<void> {
    await this.saveConfig(pass.config);
    if (staleOwn.length === 0 || !this.transport.deleteArtifacts) return;
    try {
      await this.transport.deleteArtifacts(pass.target, staleOwn);
    } catch (error) {
      console.warn(
        "[SyncService] Could not delete this device's artifacts under its old salt:",
        error,
      );
    }
  }

  // ---- import ------------------------------------------------------------

  async importChanges(
    passphrase: string,
    target: SyncTargetInput,
  ): Promise<SyncResult<ImportData>> {
    let pass: Pass;
    try {
      pass = await this.beginPass(passphrase, target, { ensureTarget: false });
    } catch (error) {
      return failed(error, "Unknown error during import");
    }
    return this.importWith(pass);
  }

  private async importWith(pass: Pass): Promise<SyncResult<ImportData>> {
    let applied: Set<string>;
    try {
      applied = new Set((await this.appliedRecords()).map(recordKey));
    } catch (error) {
      return failed(error, "Unknown error during import");
    }
    const { config, target, key } = pass;
    const { deviceId } = config;
    const skipped = (artifact: SyncArtifact, error: unknown) =>
      console.warn(`Failed to process sync artifact ${artifact.id}:`, error);

    // Artifacts applied before are passed over unread. This device's own are
    // known by their listing and need no opening: they are only acknowledged.
    // Opening is most of a pass and waits on commands, so the others are
    // opened a few at a time.
    const fresh = pass.listed.filter(
      (artifact) => !applied.has(recordKey(recordOf(artifact))),
    );
    const own = fresh.filter((artifact) => writerOf(artifact) === deviceId);
    // Opened but not a batch: it never will be, so it counts as done.
    const unreadable: SyncArtifact[] = [];
    const opened = await mapLimited(
      fresh.filter((artifact) => writerOf(artifact) !== deviceId),
      async (artifact): Promise<OpenedArtifact | null> => {
        let plain: Bytes;
        try {
          plain =
            pass.opened.get(artifact.id) ??
            (await this.decrypt(
              await this.transport.readArtifact(target, artifact.id),
              key,
            ));
        } catch (error) {
          skipped(artifact, error);
          return null;
        }
        try {
          const text = utf8Text(plain);
          const file = readSyncFile(text);
          return { artifact, file, changesText: changesTextOf(text, file) };
        } catch (error) {
          skipped(artifact, error);
          unreadable.push(artifact);
          return null;
        }
      },
    );
    const files = opened.filter(
      (item): item is OpenedArtifact => item !== null,
    );
    const theirs = files.filter(({ file }) => file.deviceId !== deviceId);

    let outcome: { count: number; applied: OpenedArtifact[] };
    try {
      outcome = await this.applyArtifacts(theirs);
    } catch (error) {
      return failed(error, "Unknown error during import");
    }
    await this.recordSyncTimes(outcome.applied.map(({ file }) => file));

    // Own artifacts are acknowledged and kept; applied ones let go.
    const acknowledgements = [
      ...own.map((artifact) => ({ artifact, keep: true })),
      ...files
        .filter((item) => item.file.deviceId === deviceId)
        .map(({ artifact, file }) => ({
          artifact: this.withFileMetadata(artifact, file),
          keep: true,
        })),
      ...outcome.applied.map(({ artifact, file }) => ({
        artifact: this.withFileMetadata(artifact, file),
        keep: false,
      })),
    ];
    await mapLimited(acknowledgements, async ({ artifact, keep }) => {
      try {
        await this.transport.markArtifactProcessed?.(target, artifact, {
          keepRemoteCopy: keep,
          changeToken: artifact.metadata.changeToken,
        });
      } catch (error) {
        skipped(artifact, error);
      }
    });

    // Done: acknowledged own artifacts, opened ones that hold no batch (they
    // never will), and applied batches, but for one holding rows stamped far
    // ahead, which applies again once the clock reaches them.
    const now = Date.now();
    const done = [
      ...acknowledgements
        .filter(({ keep }) => keep)
        .map(({ artifact }) => artifact),
      ...unreadable,
      ...outcome.applied
        .filter(({ artifact, file }) => {
          if (!aheadOfClock(file, now)) return true;
          console.warn(
            `[SyncService] Sync artifact ${artifact.id} of device ${file.deviceId} holds changes stamped more than a day ahead of this device's clock; they wait until the clock reaches them`,
          );
          return false;
        })
        .map(({ artifact }) => artifact),
    ];
    if (done.length > 0) {
      try {
        await this.addAppliedRecords(done.map(recordOf));
      } catch (error) {
        console.warn(
          "[SyncService] Could not note the applied sync artifacts:",
          error,
        );
      }
    }
    if (outcome.count > 0) announceJournalImport();

    const processed = outcome.applied.map(({ artifact }) => artifact.id);
    return {
      success: true,
      data: {
        importedCount: outcome.count,
        processedFiles: processed,
        processedArtifactIds: [...processed],
        transportKind: this.transport.kind,
      },
    };
  }

  /** The acknowledgement names the artifact with the device and time its batch holds. */
  private withFileMetadata(
    artifact: SyncArtifact,
    file: SyncFile,
  ): SyncArtifact {
    return {
      id: artifact.id,
      metadata: {
        ...artifact.metadata,
        deviceId: file.deviceId,
        exportedAt: file.exportedAt,
      },
    };
  }

  /**
   * Applies other devices' batches as one list, in one transaction (the back
   * end keeps the newest version of each row); when that fails, each batch on
   * its own, so that one bad batch keeps only itself out. Answers how many
   * changes were applied and which artifacts made it in.
   */
  private async applyArtifacts(
    items: OpenedArtifact[],
  ): Promise<{ count: number; applied: OpenedArtifact[] }> {
    if (items.length === 0) return { count: 0, applied: [] };
    try {
      const count = await this.applyChanges(
        items.flatMap(({ file }) => file.changes),
        joinedChanges(items),
      );
      return { count, applied: items };
    } catch (error) {
      if (items.length === 1) {
        console.warn(
          `Failed to process sync artifact ${items[0].artifact.id}:`,
          error,
        );
        return { count: 0, applied: [] };
      }
      console.error("Failed to apply changes to database:", error);
    }
    let count = 0;
    const applied: OpenedArtifact[] = [];
    for (const item of items) {
      try {
        count += await this.applyChanges(item.file.changes, item.changesText);
        applied.push(item);
      } catch (error) {
        console.warn(
          `Failed to process sync artifact ${item.artifact.id}:`,
          error,
        );
      }
    }
    return { count, applied };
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
    this.probed = null;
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
      return {
        success: false,
        error: `Unknown error during sync reset: ${JSON.stringify(error)}`,
      };
    }
  }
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

/**
 * Whether JSON.stringify gives back the number text the back end wrote for
 * every number in `value`: it does for the integers JavaScript holds exactly,
 * which are all a gathered change carries.
 */
function numbersExact(value: unknown): boolean {
  if (typeof value === "number") return Number.isSafeInteger(value);
  if (value === null || typeof value !== "object") return true;
  return Object.values(value).every(numbersExact);
}

/** The sync service over the back end's raw commands. */
export class IpcSyncService extends BaseSyncService {
  constructor(transport: SyncTransport = new FilesystemTransport()) {
    super(transport);
  }

  loadConfig(): Promise<SyncConfig | null> {
    return orElse(
      () => invoke("load_sync_config"),
      "Failed to load sync config:",
      null,
    );
  }

  async saveConfig(config: SyncConfig): Promise<void> {
    await orFail(
      () => invoke("save_sync_config", { config }),
      "Failed to save sync configuration",
      "Failed to save sync config:",
    );
  }

  deriveKey(passphrase: string, salt: string): Promise<Bytes> {
    return orFail(
      () => invoke("derive_key", { passphrase, salt }),
      "Failed to derive encryption key",
    );
  }

  encrypt(data: Bytes, key: Bytes): Promise<Bytes> {
    return orFail(
      () => invoke("encrypt_data", { data, key }),
      "Encryption failed",
    );
  }

  decrypt(data: Bytes, key: Bytes): Promise<Bytes> {
    return orFail(
      () => invoke("decrypt_data", { encryptedData: data, key }),
      "Decryption failed",
    );
  }

  getChangesFromDatabase(since?: string): Promise<SyncChange[]> {
    return orElse(
      () => this.gatherChanges(since),
      "Failed to get changes from database:",
      [],
    );
  }

  applyChangesToDatabase(changes: SyncChange[]): Promise<number> {
    return orElse(
      () => this.applyChanges(changes),
      "Failed to apply changes to database:",
      0,
    );
  }

  protected gatherChanges(since?: string): Promise<SyncChange[]> {
    return invoke("get_changes_from_database", { sinceTimestamp: since });
  }

  // The answer is written compact, keys sorted, escaping as JSON.stringify
  // does; only a number it writes otherwise keeps its text from serving.
  protected override async gatherBatch(
    since?: string,
  ): Promise<GatheredChanges> {
    const { value, text } = await invokeWithText("get_changes_from_database", {
      sinceTimestamp: since,
    });
    return { changes: value, text: numbersExact(value) ? text : undefined };
  }

  protected applyChanges(
    changes: SyncChange[],
    changesText?: string,
  ): Promise<number> {
    // A batch's changes are megabytes, which JSON.stringify would write again.
    return changesText === undefined
      ? invoke("apply_changes_to_database", { changes })
      : invokeWithArgsText(
          "apply_changes_to_database",
          `{"changes":${changesText}}`,
        );
  }

  protected appliedRecords(): Promise<AppliedSyncRecord[]> {
    return invoke("get_applied_sync_records");
  }

  protected async addAppliedRecords(
    records: AppliedSyncRecord[],
  ): Promise<void> {
    await invoke("add_applied_sync_records", { records });
  }

  async updateLastSyncTime(deviceId: string, time: string): Promise<void> {
    await orElse(
      () => invoke("update_last_sync_time", { deviceId, timestamp: time }),
      "Failed to update last sync time:",
      undefined,
    );
  }

  getLastSyncTimeFromDb(deviceId: string): Promise<string | null> {
    return orElse(
      () => invoke("get_last_sync_time", { deviceId }),
      "Failed to get last sync time:",
      null,
    );
  }

  async deleteConfig(): Promise<void> {
    await orFail(
      () => invoke("delete_sync_config"),
      "Failed to delete sync configuration",
      "Failed to delete sync config:",
    );
  }

  async clearSyncMetadata(): Promise<void> {
    await orFail(
      () => invoke("clear_sync_metadata"),
      "Failed to clear sync metadata",
      "Failed to clear sync metadata:",
    );
  }
}
