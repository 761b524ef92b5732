// Cutting one export into batches that each fit a sync record. The cloud
// folder refuses a record whose sealed payload is larger than it holds, so an
// export larger than that goes out as several records in one pass; every
// device already applies a pass's records as one list.

import type { Bytes, SyncChange } from "@/lib/records";
import { type SyncFile, utf8Bytes } from "./artifacts";

/** The most a record's sealed payload may hold. */
export const MAX_RECORD_BYTES = 32 * 1024 * 1024;
/** What sealing adds to the plaintext: the nonce and the tag. */
const SEAL_OVERHEAD = 40;

/** One record's batch with the UTF-8 bytes of its JSON text, exactly as JSON.stringify writes the file. */
export interface SealedBatch {
  file: SyncFile;
  bytes: Bytes;
}

/** The UTF-8 length of a text, without encoding it. */
export function utf8Length(text: string): number {
  let bytes = text.length;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0x80) continue;
    if (unit < 0x800) bytes += 1;
    else if (
      unit >= 0xd800 &&
      unit <= 0xdbff &&
      (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00
    ) {
      // A pair: two units, four bytes.
      bytes += 2;
      i++;
    } else bytes += 2;
  }
  return bytes;
}

/** The file's JSON as JSON.stringify writes it, given its changes' JSON. */
function fileText(deviceId: string, exportedAt: string, changesText: string) {
  return `{"deviceId":${JSON.stringify(deviceId)},"exportedAt":${JSON.stringify(exportedAt)},"changes":${changesText}}`;
}

/**
 * The text of the file's changes inside `text`, the file's own text, when
 * the back end reads from it exactly what it reads from JSON.stringify's text
 * of them: the file is written as this program writes it (its three members
 * in order, nothing around them) and every number in the changes is an
 * integer written as JSON.stringify writes it (the back end tells 1.0 from 1).
 * Undefined otherwise. `text` must be valid JSON whose value is `file`.
 */
export function changesTextOf(
  text: string,
  file: SyncFile,
): string | undefined {
  const head = fileText(file.deviceId, file.exportedAt, "");
  const start = head.length - 1;
  if (!text.startsWith(head.slice(0, start))) return undefined;
  const end = plainArrayEnd(text, start);
  return end === text.length - 1 ? text.slice(start, end) : undefined;
}

const QUOTE = 0x22;
const BACKSLASH = 0x5c;
const MINUS = 0x2d;
const ZERO = 0x30;
const NINE = 0x39;
// Digits a safe integer is always written within.
const SAFE_DIGITS = 15;

/**
 * Where the JSON array that starts at `start` ends (just after its bracket),
 * or -1 when it does not start there or holds a number that is not a plain
 * integer of at most 15 digits (a fraction, an exponent, -0). `text` is valid
 * JSON, so only the number tokens between its strings need looking at.
 */
function plainArrayEnd(text: string, start: number): number {
  if (text.charCodeAt(start) !== 0x5b) return -1;
  let depth = 0;
  let digits = 0;
  let previous = 0;
  for (let i = start; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === QUOTE) {
      // To the string's closing quote: one after an even run of backslashes.
      let close = text.indexOf('"', i + 1);
      for (;;) {
        if (close < 0) return -1;
        let escapes = 0;
        while (text.charCodeAt(close - 1 - escapes) === BACKSLASH) escapes++;
        if (escapes % 2 === 0) break;
        close = text.indexOf('"', close + 1);
      }
      i = close;
      digits = 0;
      previous = QUOTE;
      continue;
    }
    if (c >= ZERO && c <= NINE) {
      if (++digits > SAFE_DIGITS || (c === ZERO && previous === MINUS)) {
        return -1;
      }
    } else {
      if (c === 0x2e || c === 0x45 || (c === 0x65 && digits > 0)) return -1;
      digits = 0;
      if (c === 0x5b || c === 0x7b) depth++;
      else if ((c === 0x5d || c === 0x7d) && --depth === 0) return i + 1;
    }
    previous = c;
  }
  return -1;
}

/**
 * The UTF-8 bytes of fileText's text, the changes' text encoded straight into
 * its place: joined first, megabytes of text would be copied once more.
 */
function fileBytes(deviceId: string, exportedAt: string, changesText: string) {
  const head = utf8Bytes(fileText(deviceId, exportedAt, "").slice(0, -1));
  const bytes = new Uint8Array(head.length + utf8Length(changesText) + 1);
  bytes.set(head);
  new TextEncoder().encodeInto(changesText, bytes.subarray(head.length));
  bytes[bytes.length - 1] = 0x7d; // the closing brace
  return bytes;
}

function batchText(deviceId: string, exportedAt: string, parts: string[]) {
  return fileText(deviceId, exportedAt, `[${parts.join(",")}]`);
}

function describeChange(
  change: SyncChange,
  bytes: number,
  limit: number,
): string {
  const date = change.payload?.date;
  const what = change.table === "todos" ? "A todo" : "The entry";
  const day = typeof date === "string" ? ` of ${date}` : ` ${change.id}`;
  const mib = (n: number) => (n / (1024 * 1024)).toFixed(1);
  return `${what}${day} is too large to sync (${mib(bytes)} MiB; a sync record holds at most ${mib(limit)} MiB), so it stays on this device.`;
}

/**
 * The export's batches, in order, each under the record limit. Each batch
 * after the first is stamped one millisecond after the one before, which
 * names its record apart. A change too large for any record is left out and
 * described in `tooLarge`. `changesText`, when given, is exactly what
 * JSON.stringify writes of the changes, and spares writing them again.
 */
export function sealableBatches(
  file: SyncFile,
  limit = MAX_RECORD_BYTES,
  changesText?: string,
): {
  batches: SealedBatch[];
  tooLarge: string[];
} {
  const maxText = limit - SEAL_OVERHEAD;
  // Encoded once: these are the bytes sealed, and their length is the measure.
  const whole =
    changesText === undefined
      ? utf8Bytes(JSON.stringify(file))
      : fileBytes(file.deviceId, file.exportedAt, changesText);
  if (whole.length <= maxText) {
    return { batches: [{ file, bytes: whole }], tooLarge: [] };
  }
  const start = Date.parse(file.exportedAt);
  const stampOf = (index: number) =>
    index === 0 ? file.exportedAt : new Date(start + index).toISOString();
  // Room for the header of any batch: the longest stamp is as long as the first.
  const room =
    maxText - utf8Length(batchText(file.deviceId, file.exportedAt, []));

  const batches: SealedBatch[] = [];
  const tooLarge: string[] = [];
  let changes: SyncChange[] = [];
  let parts: string[] = [];
  let used = 0;
  const close = () => {
    if (parts.length === 0) return;
    const exportedAt = stampOf(batches.length);
    batches.push({
      file: { deviceId: file.deviceId, exportedAt, changes },
      bytes: utf8Bytes(batchText(file.deviceId, exportedAt, parts)),
    });
    changes = [];
    parts = [];
    used = 0;
  };
  for (const change of file.changes) {
    const part = JSON.stringify(change);
    const bytes = utf8Length(part);
    if (bytes > room) {
      tooLarge.push(describeChange(change, bytes, limit));
      continue;
    }
    // One comma between parts.
    const needed = bytes + (parts.length > 0 ? 1 : 0);
    if (used + needed > room) close();
    used += bytes + (parts.length > 0 ? 1 : 0);
    parts.push(part);
    changes.push(change);
  }
  close();
  return { batches, tooLarge };
}
