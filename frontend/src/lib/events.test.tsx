import { StrictMode } from "react";
import { act, render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { type FakeBridge, installFakeBridge } from "@/test/fakeBridge";
import { subscribeEvent, useBackendEvent } from "./events";

let bridge: FakeBridge;

/** Like the shell: an event held for the page is delivered as soon as it is asked for. */
function deliverOnListen(name: string, payload: unknown) {
  const ipc = window.webkit!.messageHandlers!.ipc!;
  const post = ipc.postMessage.bind(ipc);
  ipc.postMessage = (text: string) => {
    if (text === JSON.stringify({ listen: name })) {
      queueMicrotask(() => bridge.emit(name, payload));
    }
    return post(text);
  };
}

beforeEach(() => {
  bridge = installFakeBridge();
});

describe("back-end events", () => {
  it("an ended subscription hears nothing, even before the shell has answered", async () => {
    const handler = vi.fn();
    const end = subscribeEvent("tavrin-file-opened", handler, "test");
    end();
    bridge.emit("tavrin-file-opened", "/a.tavrin");
    await act(async () => {});
    bridge.emit("tavrin-file-opened", "/b.tavrin");
    expect(handler).not.toHaveBeenCalled();
    expect(bridge.messages).toEqual([
      JSON.stringify({ listen: "tavrin-file-opened" }),
      JSON.stringify({ unlisten: "tavrin-file-opened" }),
    ]);
  });

  it("a component mounted twice answers a held event once", async () => {
    deliverOnListen("tavrin-file-opened", "/backup.tavrin");
    const handler = vi.fn();
    function Listener() {
      useBackendEvent("tavrin-file-opened", handler, "test");
      return null;
    }
    const { unmount } = render(
      <StrictMode>
        <Listener />
      </StrictMode>,
    );
    await act(async () => {});
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledWith("/backup.tavrin");
    unmount();
    await act(async () => {});
  });

  it("a failed subscription is logged", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    bridge.failListen(new Error("shell gone"));
    subscribeEvent("quick-journal-access", () => {}, "quick-access");
    await act(async () => {});
    expect(error).toHaveBeenCalledWith(
      '[quick-access] Failed to listen to "quick-journal-access":',
      expect.objectContaining({ message: "shell gone" }),
    );
    error.mockRestore();
  });
});
