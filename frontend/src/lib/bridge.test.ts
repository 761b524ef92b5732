import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fakeBridge";
import {
  invokeRaw,
  invokeRawKept,
  invokeWithBytes,
  listen,
  type Unlisten,
} from "./bridge";

describe("invokeRaw", () => {
  it("sends the command with its arguments and resolves with the parsed answer", async () => {
    const bridge = installFakeBridge({
      load_sync_config: () => ({ salt: "c2FsdA==", deviceId: "d1" }),
      get_last_sync_time: () => null,
    });

    await expect(invokeRaw("load_sync_config")).resolves.toEqual({
      salt: "c2FsdA==",
      deviceId: "d1",
    });
    await expect(
      invokeRaw("get_last_sync_time", { deviceId: "d1", since: undefined }),
    ).resolves.toBeNull();

    expect(bridge.messages).toEqual([
      '{"cmd":"load_sync_config","args":{}}',
      '{"cmd":"get_last_sync_time","args":{"deviceId":"d1"}}',
    ]);
  });

  it.each([
    ["a plain text", "missing required key date"],
    ["an error object", new Error("Invalid key length")],
  ])("passes a rejection with %s through unchanged", async (_kind, reason) => {
    installFakeBridge({
      derive_key: () => {
        throw reason;
      },
    });
    const failure = await invokeRaw("derive_key", {}).catch((e) => e);
    expect(failure).toBe(reason);
  });

  it("rejects when the page runs without the shell", async () => {
    await expect(invokeRaw("entries_get_by_date")).rejects.toThrow(
      "The command bridge is not available",
    );
  });
});

describe("invokeWithBytes", () => {
  // The shell's handler as the page sees it: what was posted, and a set answer.
  function shellAnswering(answer: () => unknown, takesBytes = true) {
    const posted: unknown[] = [];
    window.webkit = {
      messageHandlers: {
        ipc: {
          takesBytes,
          postMessage: async (message) => {
            posted.push(message);
            return answer();
          },
        },
      },
    };
    return posted;
  }

  it("posts the command's text with the bytes beside it, not in it", async () => {
    const data = new Uint8Array([0, 7, 255]);
    const posted = shellAnswering(() => "null");
    await invokeWithBytes(
      "cloudkit_write_artifact",
      { target: { identifier: "t" }, skipped: undefined },
      { payload: data },
    );
    expect(posted).toEqual([
      {
        call: '{"cmd":"cloudkit_write_artifact","args":{"target":{"identifier":"t"}}}',
        bytes: { payload: data },
      },
    ]);
    expect((posted[0] as { bytes: { payload: unknown } }).bytes.payload).toBe(
      data,
    );
  });

  it.each([
    ["a text", () => '{"artifact":{"id":"a"}}', { artifact: { id: "a" } }],
    ["a Uint8Array", () => new Uint8Array([1, 2]), new Uint8Array([1, 2])],
    ["an ArrayBuffer", () => new Uint8Array([3]).buffer, new Uint8Array([3])],
  ])("resolves an answer of %s", async (_kind, answer, expected) => {
    shellAnswering(answer);
    await expect(invokeWithBytes("encrypt_data", {}, {})).resolves.toEqual(
      expected,
    );
  });

  it("without the extension sends the bytes in the text as arrays of numbers", async () => {
    const posted = shellAnswering(() => "[7,8]", false);
    await expect(
      invokeWithBytes(
        "encrypt_data",
        { note: "x" },
        { data: new Uint8Array([0, 255]), key: new Uint8Array([1]) },
      ),
    ).resolves.toEqual([7, 8]);
    expect(posted).toEqual([
      '{"cmd":"encrypt_data","args":{"note":"x","data":[0,255],"key":[1]}}',
    ]);
  });

  it("passes a rejection through unchanged", async () => {
    const reason = new Error("Invalid key length");
    shellAnswering(() => {
      throw reason;
    });
    await expect(
      invokeWithBytes("encrypt_data", {}, { key: new Uint8Array(3) }),
    ).rejects.toBe(reason);
  });
});

describe("invokeRawKept", () => {
  it("reads an answer once and keeps it while the shell says it is the same", async () => {
    let journal = [{ date: "2024-01-02", lists: ["a"] }];
    const bridge = installFakeBridge({
      entries_get_all_for_search: () => ({ success: true, data: journal }),
    });
    const call = '{"cmd":"entries_get_all_for_search","args":{}}';

    const first = await invokeRawKept<{ data: typeof journal }>(
      "entries_get_all_for_search",
    );
    expect(first).toEqual({ success: true, data: journal });
    // Shared by every caller: nothing of it may change.
    expect(Object.isFrozen(first.data[0].lists)).toBe(true);

    const again = await invokeRawKept("entries_get_all_for_search");
    expect(again).toBe(first);

    journal = [{ date: "2024-01-02", lists: ["b"] }];
    const changed = await invokeRawKept("entries_get_all_for_search");
    expect(changed).toEqual({ success: true, data: journal });
    await invokeRawKept("entries_get_all_for_search");

    const firstText = JSON.stringify({
      success: true,
      data: [{ date: "2024-01-02", lists: ["a"] }],
    });
    expect(bridge.messages).toEqual([
      { call, known: "" },
      { call, known: firstText },
      { call, known: firstText },
      { call, known: JSON.stringify({ success: true, data: journal }) },
    ]);
  });

  it("keeps each call's answer apart, and without the extension reads every answer", async () => {
    const bridge = installFakeBridge(
      { entries_get_by_date: ({ date }) => ({ date }) },
      { takesBytes: false },
    );
    await expect(
      invokeRawKept("entries_get_by_date", { date: "d1" }),
    ).resolves.toEqual({ date: "d1" });
    expect(bridge.messages).toEqual([
      '{"cmd":"entries_get_by_date","args":{"date":"d1"}}',
    ]);

    installFakeBridge({ entries_get_by_date: ({ date }) => ({ date }) });
    await invokeRawKept("entries_get_by_date", { date: "d1" });
    await expect(
      invokeRawKept("entries_get_by_date", { date: "d2" }),
    ).resolves.toEqual({ date: "d2" });
  });

  it("passes a rejection through unchanged", async () => {
    const reason = new Error("database is locked");
    installFakeBridge({
      entries_get_all_for_search: () => {
        throw reason;
      },
    });
    await expect(invokeRawKept("entries_get_all_for_search")).rejects.toBe(
      reason,
    );
  });
});

describe("listen", () => {
  const stops: Unlisten[] = [];
  afterEach(() => {
    stops.splice(0).forEach((stop) => stop());
  });

  it("asks the shell once per event and delivers each event to every handler", async () => {
    const bridge = installFakeBridge();
    const first = vi.fn();
    const second = vi.fn();
    const other = vi.fn();
    const stopFirst = await listen("tavrin-file-opened", first);
    const stopSecond = await listen("tavrin-file-opened", second);
    stops.push(await listen("quick-journal-access", other));

    bridge.emit("tavrin-file-opened", "/home/u/a.tavrin");
    expect(first).toHaveBeenCalledWith("/home/u/a.tavrin");
    expect(second).toHaveBeenCalledWith("/home/u/a.tavrin");
    expect(other).not.toHaveBeenCalled();

    stopFirst();
    stopFirst();
    bridge.emit("tavrin-file-opened", "/home/u/b.tavrin");
    expect(first).toHaveBeenCalledTimes(1);
    expect(second).toHaveBeenCalledTimes(2);

    stopSecond();
    bridge.emit("tavrin-file-opened", "/home/u/c.tavrin");
    expect(second).toHaveBeenCalledTimes(2);

    expect(bridge.messages).toEqual([
      '{"listen":"tavrin-file-opened"}',
      '{"listen":"quick-journal-access"}',
      '{"unlisten":"tavrin-file-opened"}',
    ]);
  });

  it("keeps delivering to the other handlers when one throws", async () => {
    const bridge = installFakeBridge();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const after = vi.fn();
    stops.push(
      await listen("window-focused", () => {
        throw new Error("boom");
      }),
    );
    stops.push(await listen("window-focused", after));
    bridge.emit("window-focused", null);
    expect(after).toHaveBeenCalledWith(null);
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });

  it("rejects when the shell refuses, and asks again on the next listen", async () => {
    const bridge = installFakeBridge();
    bridge.failListen(new Error("no such event"));
    const handler = vi.fn();
    await expect(listen("quick-journal-access", handler)).rejects.toThrow(
      "no such event",
    );
    bridge.emit("quick-journal-access", null);
    expect(handler).not.toHaveBeenCalled();

    const bridge2 = installFakeBridge();
    stops.push(await listen("quick-journal-access", handler));
    expect(bridge2.messages).toEqual(['{"listen":"quick-journal-access"}']);
    bridge2.emit("quick-journal-access", null);
    expect(handler).toHaveBeenCalledTimes(1);
  });
});
