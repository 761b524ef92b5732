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
    // The day's queue is the whole page's: nothing is left waiting in it.
    held.release(1);
    await vi.advanceTimersByTimeAsync(0);
  });
});

describe("after a sync imported other devices' changes", () => {
  /** The day as stored, answered to every read as the back end shapes it. */
  let stored: DayData;
  beforeEach(() => {
    bridge.handle("entries_get_by_date", ({ date }) => {
      const entry = stored.entry!;
      const list = (items: string[]) =>
        items.length > 0 ? JSON.stringify(items) : null;
      return {
        success: true,
        data: {
          entry: {
            ...entry,
            date,
            userId: "u",
            gratitudes: list(entry.gratitudes),
            accomplishments: list(entry.accomplishments),
            createdAt: "2025-01-01T00:00:00Z",
            updatedAt: "2025-01-01T00:00:00Z",
            deletedAt: null,
          },
          progress: [],
          todos: [],
        },
      };
    });
  });

  function savers(
    options: Partial<ConstructorParameters<typeof DaySaver>[0]> = {},
  ) {
    const refreshed = vi.fn();
    const saver = newSaver({ onRefreshed: refreshed, ...options });
    return { saver, refreshed };
  }

  it("a field only the import changed shows the imported text, and nothing is written", async () => {
    const { saver, refreshed } = savers();
    saver.loaded(A, day({ memory: "old", journal: "kept" }));
    stored = day({ memory: "from the laptop", journal: "kept" });
    await saver.refreshAfterImport([A]);
    expect(refreshed).toHaveBeenCalledWith(A, {
      ...EMPTY_FIELDS,
      memory: "from the laptop",
      journal: "kept",
    });
    expect(saver.hasChanges(A)).toBe(false);
    await vi.advanceTimersByTimeAsync(5000);
    expect(upserts(bridge)).toEqual([]);
  });

  it("keeps unsaved typing where the import left the field alone, and writes it", async () => {
    const { saver } = savers();
    saver.loaded(A, day({ memory: "old", journal: "old text" }));
    saver.change(A, { journal: "old text, typed on" });
    stored = day({ memory: "new", journal: "old text" });
    await saver.refreshAfterImport([]);
    expect(saver.fields(A)).toMatchObject({
      memory: "new",
      journal: "old text, typed on",
    });
    await vi.advanceTimersByTimeAsync(500);
    expect(upserts(bridge)).toEqual([
      expect.objectContaining({ memory: "new", journal: "old text, typed on" }),
    ]);
  });

  it.each([
    [
      "texts: the typing, then the imported segments it does not hold",
      { journal: "Morning." },
      { journal: "Morning. A walk." },
      { journal: "Morning.\n\n---\n\nEvening." },
      { journal: "Morning. A walk.\n\n---\n\nEvening." },
    ],
    [
      "an imported segment held in a typed one is not repeated",
      { memory: "Lake" },
      { memory: "Lake at dawn\n\n---\n\nRain" },
      { memory: "Lake\n\n---\n\nRain" },
      { memory: "Lake at dawn\n\n---\n\nRain" },
    ],
    [
      "lists: the typed items, then the imported ones missing",
      { accomplishments: "Ran" },
      { accomplishments: "Ran\nRead" },
      { accomplishments: "Ran\nSwam" },
      { accomplishments: "Ran\nRead\nSwam" },
    ],
    [
      "a field emptied here takes the imported text",
      { gratitude: "Tea" },
      { gratitude: "" },
      { gratitude: "Coffee" },
      { gratitude: "Coffee" },
    ],
  ])(
    "a field both changed merges %s",
    async (_case, base, typed, imported, merged) => {
      const { saver, refreshed } = savers();
      saver.loaded(A, day(base));
      saver.change(A, typed);
      stored = day(imported);
      await saver.refreshAfterImport([A]);
      expect(saver.fields(A)).toMatchObject(merged);
      // The view hears of it when the text it shows changes.
      const [[field, text]] = Object.entries(merged);
      if (text === (typed as Record<string, string>)[field]) {
        expect(refreshed).not.toHaveBeenCalled();
      } else {
        expect(refreshed).toHaveBeenCalledWith(
          A,
          expect.objectContaining(merged),
        );
      }
    },
  );

  it("the next write carries the imported entry's further gratitudes, not stale ones", async () => {
    const { saver } = savers();
    saver.loaded(A, day({ gratitudes: ["first", "stale second"] }));
    stored = day({
      gratitudes: ["first", "second from the phone"],
      memory: "m",
    });
    await saver.refreshAfterImport([A]);
    saver.change(A, { journal: "typed after" });
    await saver.flush(A);
    expect(upserts(bridge)).toEqual([
      expect.objectContaining({
        gratitudes: ["first", "second from the phone"],
        memory: "m",
        journal: "typed after",
      }),
    ]);
  });

  it("reads the days shown and those with unsaved changes, no others; a read that fails changes nothing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { saver, refreshed } = savers();
    saver.loaded(A, day({ journal: "a" }));
    saver.loaded(B, day({ journal: "b" }));
    saver.loaded("2025-03-12", null);
    saver.change(B, { journal: "b typed" });
    stored = day({ journal: "imported" });
    await saver.refreshAfterImport([A]);
    const reads = bridge.calls
      .filter((c) => c.cmd === "entries_get_by_date")
      .map((c) => c.args.date);
    expect(reads.sort()).toEqual([A, B]);
    expect(refreshed).toHaveBeenCalledTimes(2);

    bridge.handle("entries_get_by_date", () => ({
      success: false,
      error: "disk I/O error",
      code: "INTERNAL_ERROR",
    }));
    refreshed.mockClear();
    await saver.refreshAfterImport([A]);
    expect(refreshed).not.toHaveBeenCalled();
    expect(saver.fields(A).journal).toBe("imported");
    error.mockRestore();
  });
});
