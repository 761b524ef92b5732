import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeBridge, installFakeBridge, ok } from "@/test/fakeBridge";
import type { DayData } from "@/lib/records";
import {
  DaySaver,
  EMPTY_FIELDS,
  type DayFields,
  asTypedPayload,
  loadDay,
  resumeDaySaves,
  suspendDaySaves,
  trimmedPayload,
} from "./daySaver";

const A = "2025-03-10";
const B = "2025-03-11";

function day(fields: Partial<DayFields> & { gratitudes?: string[] }): DayData {
  return {
    entry: {
      id: "id",
      date: A,
      gratitudes:
        fields.gratitudes ?? (fields.gratitude ? [fields.gratitude] : []),
      memory: fields.memory ?? null,
      accomplishments: fields.accomplishments?.split("\n") ?? [],
      journal: fields.journal ?? null,
    },
    progress: [],
    todos: [],
  };
}

/** A bridge whose upserts wait until the test releases them, one by one. */
function holdUpserts(bridge: FakeBridge) {
  const waiting: Array<() => void> = [];
  bridge.handle(
    "entries_upsert",
    (args) =>
      new Promise((resolve) =>
        waiting.push(() => resolve({ success: true, data: args })),
      ),
  );
  return {
    get count() {
      return waiting.length;
    },
    release: (i: number) => waiting[i](),
  };
}

const upserts = (bridge: FakeBridge) =>
  bridge.calls.filter((c) => c.cmd === "entries_upsert").map((c) => c.args);

let bridge: FakeBridge;

beforeEach(() => {
  vi.useFakeTimers();
  bridge = installFakeBridge({ entries_upsert: ok({}) });
});

afterEach(() => {
  vi.useRealTimers();
});

function newSaver(
  options: Partial<ConstructorParameters<typeof DaySaver>[0]> = {},
) {
  return new DaySaver({ delay: 500, toPayload: trimmedPayload, ...options });
}

describe("DaySaver timing", () => {
  it("writes once, after the pause following the last change, with the latest text", async () => {
    const saver = newSaver();
    saver.loaded(A, null);
    saver.change(A, { journal: "a" });
    await vi.advanceTimersByTimeAsync(300);
    saver.change(A, { journal: "ab" });
    await vi.advanceTimersByTimeAsync(499);
    expect(upserts(bridge)).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(upserts(bridge)).toEqual([
      {
        date: A,
        gratitudes: [],
        memory: null,
        accomplishments: [],
        journal: "ab",
      },
    ]);
  });

  it("flush writes at once and the timer then has nothing left to write", async () => {
    const saver = newSaver();
    saver.loaded(A, null);
    saver.change(A, { memory: "m" });
    await expect(saver.flush(A)).resolves.toBe(true);
    expect(upserts(bridge)).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(2000);
    expect(upserts(bridge)).toHaveLength(1);
  });

  it("writes nothing when nothing changed, also after an edit is undone", async () => {
    const saver = newSaver();
    saver.loaded(A, day({ memory: "kept", journal: "text" }));
    await expect(saver.flush(A)).resolves.toBe(false);
    saver.change(A, { journal: "text!" });
    saver.change(A, { journal: "text" });
    await vi.advanceTimersByTimeAsync(1000);
    // Surrounding blanks are trimmed away, so they change nothing either.
    saver.change(A, { memory: "kept  " });
    await expect(saver.flush(A)).resolves.toBe(false);
    expect(upserts(bridge)).toHaveLength(0);
  });

  it("force writes an unchanged day", async () => {
    const saver = newSaver();
    saver.loaded(A, null);
    await expect(saver.flush(A, { force: true })).resolves.toBe(true);
    expect(upserts(bridge)).toHaveLength(1);
  });

  it("reports timer writes and awaits onSaved after each stored write", async () => {
    const order: string[] = [];
    const onSaved = vi.fn(async (date: string) => {
      order.push(`saved ${date}`);
    });
    let done: Promise<void> | undefined;
    const saver = newSaver({ onSaved, onAutosave: (p) => (done = p) });
    saver.loaded(A, null);
    saver.change(A, { journal: "x" });
    await vi.advanceTimersByTimeAsync(500);
    await expect(done).resolves.toBeUndefined();
    expect(onSaved).toHaveBeenCalledWith(A);
  });
});

describe("DaySaver days", () => {
  it("writes each change under the day it was made for, after the view moved on", async () => {
    const saver = newSaver();
    saver.loaded(A, null);
    saver.change(A, { journal: "written on A" });
    // The view switches to B before A's timer fired.
    saver.loaded(B, day({ journal: "B as stored" }));
    saver.change(B, { memory: "new on B" });
    await vi.advanceTimersByTimeAsync(500);
    expect(upserts(bridge)).toEqual([
      expect.objectContaining({
        date: A,
        journal: "written on A",
        memory: null,
      }),
      expect.objectContaining({
        date: B,
        journal: "B as stored",
        memory: "new on B",
      }),
    ]);
  });

  it("never writes a day that is not loaded or whose load failed", async () => {
    const saver = newSaver();
    expect(saver.change(A, { journal: "x" })).toBe(false);
    saver.loadFailed(B);
    expect(saver.change(B, { journal: "x" })).toBe(false);
    expect(saver.canEdit(B)).toBe(false);
    await expect(saver.flush(B, { force: true })).resolves.toBe(false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(upserts(bridge)).toHaveLength(0);
    // A later successful load makes the day editable again.
    saver.loaded(B, null);
    expect(saver.change(B, { journal: "x" })).toBe(true);
  });

  it("a reload keeps changes that were not written yet", () => {
    const saver = newSaver();
    saver.loaded(A, day({ journal: "old" }));
    saver.change(A, { journal: "typed" });
    expect(saver.loaded(A, day({ journal: "old" })).journal).toBe("typed");
    expect(saver.hasChanges(A)).toBe(true);
    saver.loadFailed(A);
    expect(saver.canEdit(A)).toBe(true);
  });

  it("keeps the changes of a failed write and writes them on the next flush", async () => {
    bridge.handle("entries_upsert", () => ({
      success: false,
      error: "disk full",
      code: "INTERNAL_ERROR",
    }));
    const saver = newSaver();
    saver.loaded(A, null);
    saver.change(A, { journal: "keep me" });
    await expect(saver.flush(A)).rejects.toThrow("disk full");
    expect(saver.hasChanges(A)).toBe(true);
    bridge.handle("entries_upsert", ok({}));
    await expect(saver.flush(A)).resolves.toBe(true);
    expect(upserts(bridge).at(-1)).toMatchObject({ journal: "keep me" });
  });
});

describe("DaySaver ordering", () => {
  it("an older write can't finish last: the next write of the day waits for it", async () => {
    const held = holdUpserts(bridge);
    const saver = newSaver();
    saver.loaded(A, null);
    saver.change(A, { journal: "first" });
    const first = saver.flush(A);
    await vi.advanceTimersByTimeAsync(0);
    saver.change(A, { journal: "second" });
    const second = saver.flush(A);
    await vi.advanceTimersByTimeAsync(0);
    expect(held.count).toBe(1);
    held.release(0);
    await first;
    await vi.advanceTimersByTimeAsync(0);
    expect(held.count).toBe(2);
    held.release(1);
    await second;
    expect(upserts(bridge).map((a) => a.journal)).toEqual(["first", "second"]);
  });

  it("writes from two savers of the same day are serialised too", async () => {
    const held = holdUpserts(bridge);
    const today = newSaver({ toPayload: asTypedPayload });
    const calendar = newSaver();
    today.loaded(A, null);
    calendar.loaded(A, null);
    today.change(A, { journal: "from today" });
    calendar.change(A, { journal: "from calendar" });
    const writes = [today.flush(A), calendar.flush(A)];
    await vi.advanceTimersByTimeAsync(0);
    expect(held.count).toBe(1);
    held.release(0);
    await vi.advanceTimersByTimeAsync(0);
    held.release(1);
    await Promise.all(writes);
    expect(upserts(bridge).map((a) => a.journal)).toEqual([
      "from today",
      "from calendar",
    ]);
  });

  it("a read of a day waits for the write issued before it", async () => {
    const held = holdUpserts(bridge);
    bridge.handle("entries_get_by_date", ok({ entry: null, todos: [] }));
    const saver = newSaver();
    saver.loaded(A, null);
    saver.change(A, { journal: "x" });
    void saver.flush(A);
    const read = loadDay(A);
    await vi.advanceTimersByTimeAsync(0);
    expect(bridge.calls.map((c) => c.cmd)).toEqual(["entries_upsert"]);
    held.release(0);
    await read;
    expect(bridge.calls.map((c) => c.cmd)).toEqual([
      "entries_upsert",
      "entries_get_by_date",
    ]);
  });
});

describe("payloads", () => {
  const cases: Array<[string, Partial<DayFields>, object, object]> = [
    [
      "empty day",
      {},
      { gratitudes: [], memory: null, accomplishments: [], journal: null },
      { gratitudes: [], memory: null, accomplishments: [], journal: null },
    ],
    [
      "blank texts",
      { gratitude: "  ", memory: "  ", journal: "  " },
      { gratitudes: [], memory: null, journal: null },
      { gratitudes: ["  "], memory: "  ", journal: "  " },
    ],
    [
      "surrounding blanks",
      { gratitude: " g ", memory: " m ", journal: " j " },
      { gratitudes: [" g "], memory: "m", journal: "j" },
      { gratitudes: [" g "], memory: " m ", journal: " j " },
    ],
    [
      "accomplishments with an empty line and a final break",
      { accomplishments: " one \n\ntwo\n" },
      { accomplishments: ["one", "two"] },
      { accomplishments: ["one", "two"] },
    ],
  ];

  it.each(cases)("%s", (_name, fields, trimmed, typed) => {
    const all = { ...EMPTY_FIELDS, ...fields };
    expect(trimmedPayload(A, all, null)).toMatchObject({ date: A, ...trimmed });
    expect(asTypedPayload(A, all, null)).toMatchObject({ date: A, ...typed });
  });

  it("carries further stored gratitudes along with the edited first one", () => {
    const loaded = day({ gratitudes: ["one", "two", "three"] }).entry;
    const fields = { ...EMPTY_FIELDS, gratitude: "ONE" };
    expect(trimmedPayload(A, fields, loaded).gratitudes).toEqual([
      "ONE",
      "two",
      "three",
    ]);
  });
});

describe("suspended saving", () => {
  afterEach(() => resumeDaySaves());

  it("waits for a running write, then writes nothing until resumed", async () => {
    const held = holdUpserts(bridge);
    const saver = newSaver();
    saver.loaded(A, null);
    saver.change(A, { memory: "first" });
    const running = saver.flush(A);
    await vi.advanceTimersByTimeAsync(0);
    expect(held.count).toBe(1);

    let suspended = false;
    const suspending = suspendDaySaves().then(() => (suspended = true));
    await vi.advanceTimersByTimeAsync(0);
    expect(suspended).toBe(false);
    held.release(0);
    await running;
    await suspending;

    saver.change(A, { memory: "second" });
    await vi.advanceTimersByTimeAsync(1000);
    expect(await saver.flush(A, { force: true })).toBe(false);
    saver.leave();
    await vi.advanceTimersByTimeAsync(1000);
    expect(upserts(bridge).map((u) => u.memory)).toEqual(["first"]);
    expect(saver.hasChanges(A)).toBe(true);

    resumeDaySaves();
    await vi.advanceTimersByTimeAsync(499);
    expect(held.count).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(upserts(bridge).map((u) => u.memory)).toEqual(["first", "second"]);
  });
});
