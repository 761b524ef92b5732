import { describe, expect, it } from "vitest";
import type { SyncChange } from "@/lib/records";
import { sealableBatches, utf8Length } from "./batches";

const DEVICE = "11111111-1111-4111-8111-111111111111";
const AT = "2025-03-01T10:00:00.000Z";

const textOf = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

function entry(id: string, journal: string): SyncChange {
  return {
    table: "daily_entries",
    id,
    payload: { id, date: `2025-03-${id.padStart(2, "0")}`, journal },
    updatedAt: "2025-03-01T10:00:00+00:00",
    deletedAt: null,
  };
}

describe("utf8Length", () => {
  it.each([
    ["ASCII", "plain text"],
    ["two-byte letters", "Café, ß, Ωmega, שלום, مرحبا"],
    ["three-byte letters", "今天很好 — €"],
    ["pairs", "🍵🎉 family 👨‍👩‍👧"],
    ["a lone high surrogate", "a\ud800b"],
    ["a lone low surrogate at the end", "a\udc00"],
  ])("counts %s as the encoder writes them", (_case, text) => {
    expect(utf8Length(text)).toBe(new TextEncoder().encode(text).length);
  });
});

describe("sealableBatches", () => {
  it("keeps an export that fits as one batch, its bytes exactly the file's JSON", () => {
    const file = {
      deviceId: DEVICE,
      exportedAt: AT,
      changes: [entry("1", "Café 🍵")],
    };
    const { batches, tooLarge } = sealableBatches(file);
    expect(tooLarge).toEqual([]);
    expect(batches).toHaveLength(1);
    expect(batches[0].file).toBe(file);
    expect(textOf(batches[0].bytes)).toBe(JSON.stringify(file));
  });

  it("cuts a larger export into batches under the limit, each named a millisecond apart, no change lost or repeated", () => {
    const changes = Array.from({ length: 30 }, (_, i) =>
      entry(String(i + 1), `${"日記 ".repeat(20)}${i}`),
    );
    const limit = 2_000;
    const { batches, tooLarge } = sealableBatches(
      { deviceId: DEVICE, exportedAt: AT, changes },
      limit,
    );
    expect(tooLarge).toEqual([]);
    expect(batches.length).toBeGreaterThan(2);
    expect(batches.flatMap((b) => b.file.changes)).toEqual(changes);
    batches.forEach(({ file, bytes }, i) => {
      expect(textOf(bytes)).toBe(JSON.stringify(file));
      // What sealing adds (40 bytes) still fits.
      expect(bytes.length + 40).toBeLessThanOrEqual(limit);
      expect(file.exportedAt).toBe(new Date(Date.parse(AT) + i).toISOString());
    });
  });

  it("writes the same bytes from the changes' JSON text as from the changes", () => {
    const file = {
      deviceId: DEVICE,
      exportedAt: AT,
      changes: [entry("1", 'Café 🍵 "quoted"\n'), entry("2", "b")],
    };
    expect(
      sealableBatches(file, undefined, JSON.stringify(file.changes)),
    ).toEqual(sealableBatches(file));
  });

  it("leaves out a change too large for any record and says which", () => {
    const changes = [entry("1", "small"), entry("2", "x".repeat(5_000))];
    const { batches, tooLarge } = sealableBatches(
      { deviceId: DEVICE, exportedAt: AT, changes },
      2_000,
    );
    expect(batches.flatMap((b) => b.file.changes)).toEqual([changes[0]]);
    expect(tooLarge).toEqual([
      expect.stringMatching(/^The entry of 2025-03-02 is too large to sync/),
    ]);
  });
});
