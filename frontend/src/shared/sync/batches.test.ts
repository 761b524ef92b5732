import { describe, expect, it } from "vitest";
import type { SyncChange } from "@/lib/records";
import { changesTextOf, sealableBatches, utf8Length } from "./batches";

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
      changes: [
        entry("1", 'Café 🍵 "quoted"\n'),
        entry("2", "日記, a lone \ud800 half"),
      ],
    };
    const fromText = sealableBatches(
      file,
      undefined,
      JSON.stringify(file.changes),
    );
    const fromChanges = sealableBatches(file);
    expect(fromText.tooLarge).toEqual(fromChanges.tooLarge);
    expect(fromText.batches.map(({ file }) => file)).toEqual(
      fromChanges.batches.map(({ file }) => file),
    );
    // The bytes compared as numbers: the encoder's array is of another realm here.
    expect(fromText.batches.map(({ bytes }) => [...bytes])).toEqual(
      fromChanges.batches.map(({ bytes }) => [...bytes]),
    );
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

describe("changesTextOf", () => {
  const head = `{"deviceId":"${DEVICE}","exportedAt":"${AT}","changes":`;
  const todo = (completed: string, title = "tea") =>
    `{"table":"todos","id":"t","payload":{"completed":${completed},"title":${JSON.stringify(title)}},"updatedAt":"${AT}","deletedAt":null}`;

  it.each([
    ["a file JSON.stringify wrote", JSON.stringify([entry("1", "Café 🍵")])],
    ["no changes", "[]"],
    ["integers", `[${todo("1")},${todo("-25")},${todo("900719925474099")}]`],
    [
      "numbers, dots and quotes inside strings",
      `[${todo("0", 'v1.5e3 "-0" \\')}]`,
    ],
    ["space between changes", `[ ${todo("1")} ,\n${todo("0")} ]`],
  ])("gives the changes' text of %s", (_case, changes) => {
    const text = `${head}${changes}}`;
    const file = JSON.parse(text);
    expect(changesTextOf(text, file)).toBe(changes);
    expect(JSON.parse(changesTextOf(text, file)!)).toEqual(file.changes);
  });

  it.each([
    ["a fraction", `${head}[${todo("1.0")}]}`],
    ["an exponent", `${head}[${todo("1e2")}]}`],
    ["a capital exponent", `${head}[${todo("1E2")}]}`],
    ["minus zero", `${head}[${todo("-0")}]}`],
    ["an integer past 15 digits", `${head}[${todo("9007199254740993")}]}`],
    [
      "another order of members",
      `{"exportedAt":"${AT}","deviceId":"${DEVICE}","changes":[]}`,
    ],
    [
      "space around the members",
      `{ "deviceId":"${DEVICE}","exportedAt":"${AT}","changes":[]}`,
    ],
    ["space after the changes", `${head}[] }`],
    ["a member after the changes", `${head}[],"extra":1}`],
    ["the changes given twice", `${head}[${todo("1")}],"changes":[]}`],
  ])("gives nothing for %s", (_case, text) => {
    expect(changesTextOf(text, JSON.parse(text))).toBeUndefined();
  });
});
