// Where artifacts live, behind one interface: the cloud record store, or a
// folder of sync files (the fallback of a service given no transport).

import { invoke } from "@/lib/commands";
import {
  type Bytes,
  type CloudKitArtifactMetadata,
  type CloudKitProcessOptions,
  isBytes,
} from "@/lib/records";
import { SYNC_ARTIFACT_SUFFIX, parseArtifactName } from "./artifacts";
import type { SyncTarget, SyncTargetInput } from "./target";

/** One stored artifact: its name at the target and its clear metadata. */
export interface SyncArtifact {
  id: string;
  metadata: CloudKitArtifactMetadata;
}

export interface SyncTransport {
  readonly kind: string;
  /** Whether the target can hold the shared-salt record beside the artifacts. */
  readonly keepsSaltRecord: boolean;
  normalizeTarget(target: SyncTargetInput): SyncTarget;
  ensureTarget?(target: SyncTarget): Promise<void>;
  listArtifacts(target: SyncTarget): Promise<SyncArtifact[]>;
  readArtifact(target: SyncTarget, id: string): Promise<Bytes>;
  writeArtifact(
    target: SyncTarget,
    data: Bytes,
    metadata: CloudKitArtifactMetadata,
  ): Promise<SyncArtifact>;
  deleteArtifacts?(target: SyncTarget, ids: string[]): Promise<void>;
  markArtifactProcessed?(
    target: SyncTarget,
    artifact: SyncArtifact,
    options: CloudKitProcessOptions,
  ): Promise<void>;
}

/** The typed door's bytes answer; anything else is a failure. */
function toBytes(value: unknown, failure: string): Bytes {
  if (isBytes(value)) return value;
  throw new Error(failure);
}

function normalize(
  target: SyncTargetInput,
  kind: string,
  name: string,
  emptyFailure: string,
): SyncTarget {
  if (typeof target !== "string" && target.kind !== kind) {
    throw new Error(
      `Unsupported transport kind "${target.kind}" for ${name} transport`,
    );
  }
  const normalized: SyncTarget =
    typeof target === "string"
      ? { kind, identifier: target }
      : { kind, identifier: target.identifier, options: target.options };
  if (!normalized.identifier) throw new Error(emptyFailure);
  return normalized;
}

export class CloudKitTransport implements SyncTransport {
  readonly kind = "cloudkit";
  readonly keepsSaltRecord = true;

  normalizeTarget(target: SyncTargetInput): SyncTarget {
    return normalize(
      target,
      this.kind,
      "CloudKit",
      "CloudKit target identifier cannot be empty",
    );
  }

  async ensureTarget(target: SyncTarget): Promise<void> {
    await invoke("cloudkit_ensure_target", { target: requireCloudKit(target) });
  }

  async listArtifacts(target: SyncTarget): Promise<SyncArtifact[]> {
    const answer = await invoke("cloudkit_list_artifacts", {
      target: requireCloudKit(target),
    });
    return (answer?.artifacts ?? []).map((artifact) => ({
      id: artifact.id,
      metadata: artifact.metadata ?? {},
    }));
  }

  async readArtifact(target: SyncTarget, id: string): Promise<Bytes> {
    const answer = await invoke("cloudkit_read_artifact", {
      target: requireCloudKit(target),
      artifactId: id,
    });
    return toBytes(answer, "Unexpected CloudKit payload type");
  }

  async writeArtifact(
    target: SyncTarget,
    data: Bytes,
    metadata: CloudKitArtifactMetadata,
  ): Promise<SyncArtifact> {
    const answer = await invoke("cloudkit_write_artifact", {
      target: requireCloudKit(target),
      payload: data,
      metadata,
    });
    if (!answer?.artifact) {
      throw new Error("Failed to create CloudKit artifact");
    }
    return {
      id: answer.artifact.id,
      metadata: answer.artifact.metadata ?? {},
    };
  }

  async deleteArtifacts(target: SyncTarget, ids: string[]): Promise<void> {
    await invoke("cloudkit_delete_artifacts", {
      target: requireCloudKit(target),
      artifactIds: ids,
    });
  }

  async markArtifactProcessed(
    target: SyncTarget,
    artifact: SyncArtifact,
    options: CloudKitProcessOptions,
  ): Promise<void> {
    await invoke("cloudkit_mark_processed", {
      target: requireCloudKit(target),
      artifact,
      options,
    });
  }
}

function requireCloudKit(target: SyncTarget): SyncTarget {
  if (target.kind !== "cloudkit") {
    throw new Error(
      `Expected CloudKit target but received "${String(target.kind)}"`,
    );
  }
  return target;
}

export class FilesystemTransport implements SyncTransport {
  readonly kind = "filesystem";
  // A sync folder holds sync files only.
  readonly keepsSaltRecord = false;

  normalizeTarget(target: SyncTargetInput): SyncTarget {
    return normalize(
      target,
      this.kind,
      "filesystem",
      "Sync target identifier cannot be empty",
    );
  }

  async ensureTarget(): Promise<void> {}

  async listArtifacts(target: SyncTarget): Promise<SyncArtifact[]> {
    const names: unknown = await invoke("read_sync_files", {
      syncFolderPath: target.identifier,
    });
    if (!Array.isArray(names)) return [];
    return names.map((name: string) => ({
      id: name,
      metadata: parseArtifactName(name),
    }));
  }

  async readArtifact(target: SyncTarget, id: string): Promise<Bytes> {
    const answer = await invoke("read_sync_file", {
      filePath: `${target.identifier}/${id}`,
    });
    return toBytes(answer, `Unexpected payload for sync artifact ${id}`);
  }

  async writeArtifact(
    target: SyncTarget,
    data: Bytes,
    metadata: CloudKitArtifactMetadata,
  ): Promise<SyncArtifact> {
    const name =
      metadata.artifactId ??
      `${Date.now()}-${metadata.deviceId ?? "unknown"}${SYNC_ARTIFACT_SUFFIX}`;
    await invoke("write_sync_file", {
      filePath: `${target.identifier}/${name}`,
      data,
    });
    return { id: name, metadata: { ...metadata, artifactId: name } };
  }

  /** Removes every sync file of the folder, whatever ids are given. */
  async deleteArtifacts(target: SyncTarget): Promise<void> {
    await invoke("delete_sync_files", { syncFolderPath: target.identifier });
  }
}
