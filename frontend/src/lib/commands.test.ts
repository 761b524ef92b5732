import { describe, expect, it, vi } from "vitest";
import { installFakeBridge, ok } from "@/test/fakeBridge";
import * as api from "./commands";
import { CommandError, invokeCommand } from "./commands";
import type { DailyEntry, Todo } from "./records";
import { toJournalEntry, toTodoItem } from "./records";

const entryRecord: DailyEntry = {
  id: "e1",
  userId: "00000000-0000-0000-0000-000000000001",
  date: "2026-02-03",
  gratitudes: '["tea","sun"]',
  memory: "walk",
  accomplishments: null,
  journal: "# Day",
  createdAt: "2026-02-03T08:00:00+00:00",
  updatedAt: "2026-02-03T09:00:00+00:00",
  deletedAt: null,
};

const todoRecord = (completed: number): Todo => ({
  id: "t1",
  userId: "00000000-0000-0000-0000-000000000001",
  date: "2026-02-03",
  title: "Call Ana",
  completed,
  createdAt: "2026-02-03T08:00:00+00:00",
  updatedAt: "2026-02-03T08:00:00+00:00",
  deletedAt: null,
});

describe("invokeCommand", () => {
  it.each([
    [{ success: true, data: { configured: true } }, { configured: true }],
    [{ success: true, data: null }, null],
    [{ success: true }, undefined],
  ])("returns the data of %j", async (answer, data) => {
    installFakeBridge({ any: () => answer });
    await expect(invokeCommand("any")).resolves.toEqual(data);
  });

  it("throws the envelope's error text with its code", async () => {
    installFakeBridge({
      entries_get_by_date: () => ({
        success: false,
        error: "Query returned no rows",
        code: "INTERNAL_ERROR",
      }),
    });
    const error = (await invokeCommand("entries_get_by_date", {
      date: "2026-02-03",
    }).catch((e: unknown) => e)) as CommandError;
    expect(error).toBeInstanceOf(CommandError);
    expect(error).toBeInstanceOf(Error);
    expect(error.message).toBe("Query returned no rows");
    expect(error.code).toBe("INTERNAL_ERROR");
  });

  it("lets a rejection of the call through unwrapped", async () => {
    const reason = "missing required key date";
    installFakeBridge({
      entries_get_by_date: () => {
        throw reason;
      },
    });
    await expect(invokeCommand("entries_get_by_date")).rejects.toBe(reason);
  });
});

describe("record mappers", () => {
  it.each([
    ["lists as JSON text", entryRecord, ["tea", "sun"], [], "walk", "# Day"],
    [
      "empty and null list texts",
      { ...entryRecord, gratitudes: "", accomplishments: null },
      [],
      [],
      "walk",
      "# Day",
    ],
    [
      "an empty memory and an absent journal",
      { ...entryRecord, memory: "", journal: undefined },
      ["tea", "sun"],
      [],
      "",
      null,
    ],
  ])(
    "maps an entry with %s",
    (_case, record, gratitudes, accomplishments, memory, journal) => {
      expect(toJournalEntry(record as DailyEntry)).toEqual({
        id: "e1",
        date: "2026-02-03",
        gratitudes,
        memory,
        accomplishments,
        journal,
      });
    },
  );

  it("maps no entry to null", () => {
    expect(toJournalEntry(null)).toBeNull();
    expect(toJournalEntry(undefined)).toBeNull();
  });

  it.each([
    [1, true],
    [0, false],
    [2, false],
    [true as unknown as number, false],
  ])("maps completed %j to %j and drops deletedAt", (completed, expected) => {
    const item = toTodoItem(todoRecord(completed));
    expect(item.completed).toBe(expected);
    expect(item).not.toHaveProperty("deletedAt");
    expect(item.title).toBe("Call Ana");
  });
});

describe("command functions", () => {
  const mappedTodo = toTodoItem(todoRecord(1));

  it.each([
    [
      () => api.checkAuthConfigured(),
      "auth_check_configured",
      {},
      { configured: false },
      false,
    ],
    [
      () => api.setupAuth("pw"),
      "auth_setup",
      { passphrase: "pw" },
      undefined,
      undefined,
    ],
    [() => api.unlockAuth(), "auth_unlock", {}, undefined, undefined],
    [
      () => api.getMonthSummary("2026-02"),
      "calendar_get_month_summary",
      { month: "2026-02" },
      [],
      [],
    ],
    [
      () =>
        api.upsertEntry({
          date: "2026-02-03",
          gratitudes: ["a"],
          memory: null,
          accomplishments: [],
          journal: "j",
        }),
      "entries_upsert",
      {
        date: "2026-02-03",
        gratitudes: ["a"],
        memory: null,
        accomplishments: [],
        journal: "j",
      },
      entryRecord,
      entryRecord,
    ],
    [
      () => api.createTodo("2026-02-03", "Call Ana"),
      "todos_create",
      { date: "2026-02-03", title: "Call Ana" },
      todoRecord(1),
      mappedTodo,
    ],
    [
      () => api.updateTodo("t1", undefined, true),
      "todos_update",
      { id: "t1", completed: true },
      todoRecord(1),
      mappedTodo,
    ],
    [
      () => api.deleteTodo("t1"),
      "todos_delete",
      { id: "t1" },
      undefined,
      undefined,
    ],
    [
      () => api.getTodosByDate("2026-02-03"),
      "todos_get_by_date",
      { date: "2026-02-03" },
      [todoRecord(1)],
      [mappedTodo],
    ],
    [
      () => api.getAllUncompletedTodos(),
      "todos_get_all_uncompleted",
      {},
      [todoRecord(0)],
      [toTodoItem(todoRecord(0))],
    ],
    [
      () => api.setAutostartEnabled(true),
      "set_autostart_enabled",
      { enabled: true },
      undefined,
      undefined,
    ],
    [
      () => api.getAutostartEnabled(),
      "get_autostart_enabled",
      {},
      { enabled: true },
      true,
    ],
  ])("call %#: %s", async (call, cmd, args, data, result) => {
    const bridge = installFakeBridge({ [cmd]: ok(data) });
    await expect(call()).resolves.toEqual(result);
    expect(bridge.calls).toEqual([{ cmd, args }]);
  });

  it("builds a day's data with defaults for absent lists", async () => {
    installFakeBridge({
      entries_get_by_date: ok({
        entry: entryRecord,
        progress: [],
        todos: [todoRecord(0)],
      }),
      entries_get_all_for_search: ok([{ entry: null }, { entry: entryRecord }]),
    });
    await expect(api.getEntryByDate("2026-02-03")).resolves.toEqual({
      entry: toJournalEntry(entryRecord),
      progress: [],
      todos: [toTodoItem(todoRecord(0))],
    });
    await expect(api.getAllEntriesForSearch()).resolves.toEqual([
      { entry: null, progress: [], todos: [] },
      { entry: toJournalEntry(entryRecord), progress: [], todos: [] },
    ]);
  });

  it("fails a day's read when a list text is not JSON", async () => {
    installFakeBridge({
      entries_get_by_date: ok({
        entry: { ...entryRecord, gratitudes: "[broken" },
      }),
    });
    await expect(api.getEntryByDate("2026-02-03")).rejects.toBeInstanceOf(
      SyntaxError,
    );
  });

  it.each([
    ["not JSON", "[broken"],
    ["JSON that is not a list", '{"a":1}'],
    ["a JSON text", '"tea"'],
  ])(
    "reads the whole journal with a list that is %s as an empty list",
    async (_case, text) => {
      const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
      installFakeBridge({
        entries_get_all_for_search: ok([
          { entry: entryRecord },
          { entry: { ...entryRecord, id: "e2", gratitudes: text } },
        ]),
      });
      const days = await api.getAllEntriesForSearch();
      expect(days.map((d) => d.entry?.gratitudes)).toEqual([
        ["tea", "sun"],
        [],
      ]);
      expect(days[1].entry?.memory).toBe("walk");
      expect(warn).toHaveBeenCalledOnce();
      warn.mockRestore();
    },
  );

  it("keeps only the texts of a list read for search", async () => {
    installFakeBridge({
      entries_get_all_for_search: ok([
        { entry: { ...entryRecord, accomplishments: '["ran",3,null,"read"]' } },
      ]),
    });
    const [day] = await api.getAllEntriesForSearch();
    expect(day.entry?.accomplishments).toEqual(["ran", "read"]);
  });
});
