// A stand-in for the shell's "ipc" message handler: records every message,
// answers commands from per-command handlers (serialised to JSON text as the
// back end would), and delivers events the way the shell does.

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  /** Every command call, in order. */
  calls: Array<{ cmd: string; args: Record<string, unknown> }>;
  /** Every raw message text posted, in order. */
  messages: string[];
  /** Answers `cmd` with what `handler` returns; a thrown value becomes the rejection. */
  handle(cmd: string, handler: CommandHandler): void;
  /** Answers each later call of `cmd` `ms` milliseconds after it is made (fake clock included). */
  delay(cmd: string, ms: number): void;
  /** Fails the next listen/unlisten messages with this value. */
  failListen(value: unknown): void;
  /** Calls the page's event entry point like the shell does. */
  emit(name: string, payload: unknown): void;
}

export function installFakeBridge(
  handlers: Record<string, CommandHandler> = {},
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
        postMessage: async (text: string) => {
          bridge.messages.push(text);
          const message = JSON.parse(text);
          if (!("cmd" in message)) {
            if (listenFailure) throw listenFailure.value;
            return null;
          }
          bridge.calls.push({ cmd: message.cmd, args: message.args });
          const handler = table.get(message.cmd);
          if (!handler) throw new Error(`unknown command ${message.cmd}`);
          const wait = delays.get(message.cmd);
          if (wait) await new Promise((resolve) => setTimeout(resolve, wait));
          return JSON.stringify(await handler(message.args));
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
