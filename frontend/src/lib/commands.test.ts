import { describe, expect, it, vi } from "vitest";
import { installFakeBridge, ok } from "@/test/fakeBridge";
import backendTable from "./command-table.json";
import * as api from "./commands";
import { type AnswerKind, COMMANDS, CommandError } from "./commands";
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

describe("the command table", () => {
  // The back end's table, in the form both sides check: the front end here,
  // the back end against its real table.
  type Arg = { key: string; optional: boolean; bytes?: true };
  const table = backendTable as Array<{
    name: string;
    args: Arg[];
    answer: AnswerKind;
  }>;

  // Argument order does not matter: arguments go by key.
  const described = (
    rows: Array<{ name: string; args: Arg[]; answer: string }>,
  ) =>
    Object.fromEntries(
      rows.map(({ name, args, answer }) => [
        name,
        {
          args: [...args].sort((a, b) => a.key.localeCompare(b.key)),
          answer,
        },
      ]),
    );

  it("has every command of the back end's table, with its argument keys and answer", () => {
    const frontEnd = Object.entries(COMMANDS).map(([name, spec]) => ({
      name,
      args: Object.entries(spec.args).map(([key, arg]) => ({
        key,
        optional: arg.optional,
        ...("bytes" in arg ? { bytes: arg.bytes } : {}),
      })),
      answer: spec.answer.kind,
    }));
    expect(described(frontEnd)).toEqual(described(table));
  });
});

describe("calling a command", () => {
  it.each([
    [{ success: true, data: { configured: true } }, true],
    [{ success: true, data: { configured: false } }, false],
  ])("an envelope command returns the data of %j", async (answer, data) => {
    installFakeBridge({ auth_check_configured: () => answer });
    await expect(api.checkAuthConfigured()).resolves.toBe(data);
  });

  it.each([
    [{ success: true, data: null }, null],
    [{ success: true }, undefined],
  ])("an envelope without data gives %j", async (answer, data) => {
    installFakeBridge({ ai_key_status: () => answer });
    await expect(api.invoke("ai_key_status")).resolves.toEqual(data);
  });

  it("throws the envelope's error text with its code", async () => {
    installFakeBridge({
      entries_get_by_date: () => ({
        success: false,
        error: "Query returned no rows",
        code: "INTERNAL_ERROR",
      }),
    });
    const error = (await api
      .getEntryByDate("2026-02-03")
      .catch((e: unknown) => e)) as CommandError;
    expect(error).toBeInstanceOf(CommandError);
    expect(error).toBeInstanceOf(Error);
    expect(error.message).toBe("Query returned no rows");
    expect(error.code).toBe("INTERNAL_ERROR");
  });

  it("an envelope command lets the shell's rejection through unwrapped", async () => {
    const reason = new Error("Missing argument: date");
    installFakeBridge({
      entries_get_by_date: () => {
        throw reason;
      },
    });
    await expect(api.getEntryByDate("2026-02-03")).rejects.toBe(reason);
  });

  it.each([
    ["its text", "Invalid salt: bad padding"],
    ["an Error holding its text", new Error("Invalid salt: bad padding")],
  ])(
    "a raw command rejected with %s fails with a CommandError of that text",
    async (_kind, reason) => {
      installFakeBridge({
        derive_key: () => {
          throw reason;
        },
      });
      const error = await api
        .invoke("derive_key", { passphrase: "pw", salt: "c2FsdA==" })
        .catch((e: unknown) => e);
      expect(error).toBeInstanceOf(CommandError);
      expect((error as CommandError).message).toBe("Invalid salt: bad padding");
      expect((error as CommandError).code).toBeUndefined();
    },
  );

  it("a raw command resolves with its bare value, null and failures alike", async () => {
    const bridge = installFakeBridge({
      get_last_sync_time: () => null,
      load_sync_config: () => ({ deviceId: "d1", salt: "c2FsdA==" }),
      open_url: () => ({ success: false, code: "OPEN_URL_ERROR", error: "no" }),
    });
    await expect(
      api.invoke("get_last_sync_time", { deviceId: "d1" }),
    ).resolves.toBeNull();
    await expect(api.invoke("load_sync_config")).resolves.toEqual({
      deviceId: "d1",
      salt: "c2FsdA==",
    });
    // An answer of its own is handed over as it is, failure included.
    await expect(
      api.invoke("open_url", { url: "https://example.com" }),
    ).resolves.toEqual({
      success: false,
      code: "OPEN_URL_ERROR",
      error: "no",
    });
    expect(bridge.calls.map((c) => c.args)).toEqual([
      { deviceId: "d1" },
      {},
      { url: "https://example.com" },
    ]);
  });

  it("sends a bytes command's bytes beside its text and resolves a bytes answer as bytes", async () => {
    const data = new Uint8Array([1, 2, 3]);
    const key = new Uint8Array(32).fill(7);
    const bridge = installFakeBridge({
      encrypt_data: (args) => new Uint8Array([...(args.data as Uint8Array), 9]),
      derive_key: () => key,
      cloudkit_write_artifact: () => ({ artifact: { id: "a1", metadata: {} } }),
      load_sync_config: () => null,
    });
    const sealed = await api.invoke("encrypt_data", { data, key });
    expect(ArrayBuffer.isView(sealed)).toBe(true);
    expect([...sealed]).toEqual([1, 2, 3, 9]);
    // A bytes answer comes as bytes even when no argument is bytes.
    expect([
      ...(await api.invoke("derive_key", {
        passphrase: "pw",
        salt: "c2FsdA==",
      })),
    ]).toEqual([...key]);
    await expect(
      api.invoke("cloudkit_write_artifact", {
        target: { identifier: "t" },
        payload: data,
        metadata: { artifactId: "a1" },
      }),
    ).resolves.toEqual({ artifact: { id: "a1", metadata: {} } });
    await api.invoke("load_sync_config");
    expect(bridge.messages).toEqual([
      { call: '{"cmd":"encrypt_data","args":{}}', bytes: { data, key } },
      {
        call: '{"cmd":"derive_key","args":{"passphrase":"pw","salt":"c2FsdA=="}}',
        bytes: {},
      },
      {
        call: '{"cmd":"cloudkit_write_artifact","args":{"target":{"identifier":"t"},"metadata":{"artifactId":"a1"}}}',
        bytes: { payload: data },
      },
      '{"cmd":"load_sync_config","args":{}}',
    ]);
  });

  it("without the extension sends bytes as arrays of numbers and still gives bytes back", async () => {
    const bridge = installFakeBridge(
      { decrypt_data: () => new Uint8Array([5, 6]) },
      { takesBytes: false },
    );
    const opened = await api.invoke("decrypt_data", {
      encryptedData: new Uint8Array([1, 2]),
      key: new Uint8Array([3]),
    });
    expect(ArrayBuffer.isView(opened)).toBe(true);
    expect([...opened]).toEqual([5, 6]);
    expect(bridge.messages).toEqual([
      '{"cmd":"decrypt_data","args":{"encryptedData":[1,2],"key":[3]}}',
    ]);
  });

  it("leaves out arguments given as undefined", async () => {
    const bridge = installFakeBridge({
      todos_update: ok(todoRecord(1)),
      cloudkit_mark_processed: () => null,
    });
    await api.updateTodo("t1", undefined, true);
    await api.invoke("cloudkit_mark_processed", {
      target: { identifier: "iCloud.com.tavrin.journal" },
      artifact: { id: "a1", metadata: {} },
      options: undefined,
    });
    expect(bridge.messages).toEqual([
      '{"cmd":"todos_update","args":{"id":"t1","completed":true}}',
      '{"cmd":"cloudkit_mark_processed","args":{"target":{"identifier":"iCloud.com.tavrin.journal"},"artifact":{"id":"a1","metadata":{}}}}',
    ]);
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

describe("day reads", () => {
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
