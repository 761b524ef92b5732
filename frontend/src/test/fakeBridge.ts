// A stand-in for the shell's "ipc" message handler: records every message,
// answers commands from per-command handlers (serialised to JSON text as the
// back end would), and delivers events the way the shell does. A call may come
// with bytes beside its text ({call, bytes}); a handler that answers a
// Uint8Array answers such a call with a copy of it, and a text call with the
// bytes' JSON text, an array of numbers, as the shell does. A call whose
// answer the page keeps ({call, known}) is answered {text, digest}, the text
// null when its digest is `known`; here a text is its own digest.

import type { BytesMessage, KeptMessage } from "@/lib/bridge";
import { isBytes } from "@/lib/records";

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  /** Every command call, in order; bytes sent beside the text are among its args. */
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  /** Every message posted, in order: a text, a call with bytes or a kept call. */
  messages: Array<string | BytesMessage | KeptMessage>;
  /** Answers `cmd` with what `handler` returns; a thrown value becomes the rejection. */
  handle(cmd: string, handler: CommandHandler): void;
  /** Answers each later call of `cmd` `ms` milliseconds after it is made (fake clock included). */
  delay(cmd: string, ms: number): void;
  /** Fails the next listen/unlisten messages with this value. */
  failListen(value: unknown): void;
  /** Calls the page's event entry point like the shell does. */
  emit(name: string, payload: unknown): void;
}

/**
 * `takesBytes`: whether the shell takes calls with bytes beside their text, as
 * it does with its web process extension (the default).
 */
export function installFakeBridge(
  handlers: Record<string, CommandHandler> = {},
  { takesBytes = true }: { takesBytes?: boolean } = {},
): FakeBridge {
  const table = new Map(Object.entries(handlers));
  const delays = new Map<string, number>();
  let listenFailure: { value: unknown } | undefined;
  const bridge: FakeBridge = {
    calls: [],
    messages: [],
    handle: (cmd, handler) => void table.set(cmd, handler),
    delay: (cmd, ms) => void delays.set(cmd, ms),
    failListen: (value) => {
      listenFailure = { value };
    },
    emit: (name, payload) => window.__tavrinEvent?.(name, payload),
  };

  window.webkit = {
    messageHandlers: {
      ipc: {
        takesBytes,
        postMessage: async (posted: string | BytesMessage | KeptMessage) => {
          bridge.messages.push(posted);
          const kept =
            typeof posted !== "string" && "known" in posted ? posted : null;
          const withBytes =
            typeof posted === "string" || kept
              ? null
              : (posted as BytesMessage);
          const message = JSON.parse(
            typeof posted === "string" ? posted : posted.call,
          );
          if (!("cmd" in message)) {
            if (listenFailure) throw listenFailure.value;
            return null;
          }
          // The shell gets copies of the bytes, and the page copies of the answer's.
          const args = withBytes
            ? {
                ...message.args,
                ...Object.fromEntries(
                  Object.entries(withBytes.bytes).map(([key, value]) => [
                    key,
                    value.slice(),
                  ]),
                ),
              }
            : message.args;
          bridge.calls.push({ cmd: message.cmd, args });
          const handler = table.get(message.cmd);
          if (!handler) throw new Error(`unknown command ${message.cmd}`);
          const wait = delays.get(message.cmd);
          if (wait) await new Promise((resolve) => setTimeout(resolve, wait));
          const answer = await handler(args);
          if (isBytes(answer)) {
            return withBytes ? answer.slice() : JSON.stringify([...answer]);
          }
          const text = JSON.stringify(answer);
          if (kept) {
            return { text: text === kept.known ? null : text, digest: text };
          }
          return text;
        },
      },
    },
  };
  return bridge;
}

/** A handler answering a successful result envelope. */
export const ok =
  (data?: unknown): CommandHandler =>
  () =>
    data === undefined ? { success: true } : { success: true, data };
