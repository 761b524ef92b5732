import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "@/test/fakeBridge";
import { invokeRaw, listen, type Unlisten } from "./bridge";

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

  it("writes byte arguments of any length exactly as JSON.stringify does", async () => {
    const bridge = installFakeBridge({ encrypt_data: () => null });
    const large = Array.from({ length: 10_000 }, (_, i) => (i * 7919) % 256);
    const argsOf: Array<Record<string, unknown>> = [
      { data: [], key: [0, 255] },
      { data: large, key: [1, 2], skipped: undefined, note: 'é \u2028 "' },
      {
        data: [...large.slice(1), 0, 255, 9, 10, 99, 100, 199, 200],
        key: null,
      },
      // Not bytes: each goes as JSON.stringify writes it.
      { data: [...large, 256] },
      { data: [...large, -1] },
      { data: [...large, 1.5] },
      { data: [...large, "7"] },
      { data: [...large, [1]] },
      { data: [...large, null] },
      { data: [...large, -0] },
    ];
    for (const args of argsOf) await invokeRaw("encrypt_data", args);
    expect(bridge.messages).toEqual(
      argsOf.map((args) => JSON.stringify({ cmd: "encrypt_data", args })),
    );
  });

  it("rejects when the page runs without the shell", async () => {
    await expect(invokeRaw("entries_get_by_date")).rejects.toThrow(
      "The command bridge is not available",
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
