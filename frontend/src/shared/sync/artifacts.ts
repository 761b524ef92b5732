// Names and values the sync service makes: artifact names, the shared-salt
// record, salts, device ids, time stamps and the UTF-8 text of records.

import type {
  Bytes,
  CloudKitArtifactMetadata,
  SyncChange,
} from "@/lib/records";

/** The ending of every sync artifact's name; nothing else is imported. */
export const SYNC_ARTIFACT_SUFFIX = ".tavrin.sync.enc";

/** The plain record holding the salt that all devices share. */
export const SALT_ARTIFACT_ID = "tavrin-sync-salt-v1";

const DEVICE_ID_LENGTH = 36;
const STAMP = /^(\d{4}-\d{2}-\d{2})T(\d{2})-(\d{2})-(\d{2})-(\d{3})Z$/;

export function isSyncArtifactName(name: string): boolean {
  return name.endsWith(SYNC_ARTIFACT_SUFFIX);
}

/** "2025-03-04T05:06:07.089Z" of device d → "2025-03-04T05-06-07-089Z-d.tavrin.sync.enc". */
export function artifactName(exportedAt: string, deviceId: string): string {
  return `${exportedAt.replace(/[:.]/g, "-")}-${deviceId}${SYNC_ARTIFACT_SUFFIX}`;
}

/** What an artifact's name tells: always its id, and the device and time when it has them. */
export function parseArtifactName(
  name: string,
): Pick<CloudKitArtifactMetadata, "artifactId" | "deviceId" | "exportedAt"> {
  const base = isSyncArtifactName(name)
    ? name.slice(0, -SYNC_ARTIFACT_SUFFIX.length)
    : name;
  if (base.length <= DEVICE_ID_LENGTH + 1) return { artifactId: name };
  const deviceId = base.slice(-DEVICE_ID_LENGTH);
  // The separator before the device id is dropped without being looked at.
  const stamp = STAMP.exec(base.slice(0, -DEVICE_ID_LENGTH - 1));
  if (!stamp) return { artifactId: name, deviceId };
  const [, day, hours, minutes, seconds, millis] = stamp;
  return {
    artifactId: name,
    deviceId,
    exportedAt: `${day}T${hours}:${minutes}:${seconds}.${millis}Z`,
  };
}

/** The current time as YYYY-MM-DDTHH:mm:ss.sssZ. */
export function currentTimestamp(): string {
  return new Date().toISOString();
}

/** 32 random bytes as padded standard Base64 (44 characters). */
export function generateSalt(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(32));
  return btoa(String.fromCharCode(...bytes));
}

/** A random version-4 UUID in lower case. */
export function generateDeviceId(): string {
  return crypto.randomUUID();
}

/** The UTF-8 bytes of a text. */
export function utf8Bytes(text: string): Bytes {
  return new TextEncoder().encode(text);
}

/** The text of UTF-8 bytes; invalid sequences become U+FFFD rather than failing. */
export function utf8Text(bytes: Bytes): string {
  return new TextDecoder().decode(bytes);
}

/** The content of the shared-salt record. */
export function saltRecord(salt: string): Bytes {
  return utf8Bytes(JSON.stringify({ salt, version: 1 }));
}

/** The salt inside the shared-salt record's text; throws when it holds none. */
export function readSaltRecord(text: string): string {
  const value: unknown = JSON.parse(text);
  const salt = (value as { salt?: unknown } | null)?.salt;
  if (typeof salt !== "string") {
    throw new Error("The shared salt record holds no salt");
  }
  return salt;
}

/** One device's batch of changes: the plain text inside a sync artifact. */
export interface SyncFile {
  deviceId: string;
  exportedAt: string;
  changes: SyncChange[];
}

/** The batch in an opened artifact's text; throws when the text is not one. */
export function readSyncFile(text: string): SyncFile {
  const value = JSON.parse(text) as Partial<SyncFile> | null;
  if (
    typeof value?.deviceId !== "string" ||
    typeof value.exportedAt !== "string" ||
    !Array.isArray(value.changes)
  ) {
    throw new Error("The artifact holds no sync batch");
  }
  return value as SyncFile;
}
