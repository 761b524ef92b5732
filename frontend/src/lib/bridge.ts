// The page talks to the native shell through one WebKit script-message handler
// named "ipc". A command message answers with the back end's JSON text; listen
// and unlisten messages tell the shell which events the page wants delivered
// through window.__tavrinEvent.

type IpcMessage =
  | { cmd: string; args: Record<string, unknown> }
  | { listen: string }
  | { unlisten: string };

interface IpcHandler {
  postMessage(message: string): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: IpcHandler } };
    __tavrinEvent?: (name: string, payload: unknown) => void;
  }
}

// Byte arrays from this length on are written by hand: a sync batch is
// megabytes, and JSON.stringify takes about twice as long over them.
const WRITE_BYTES_FROM = 4096;

/** Whether every item is an integer from 0 to 255, as JSON.stringify writes it. */
function isByteArray(value: unknown): value is number[] {
  if (!Array.isArray(value) || value.length < WRITE_BYTES_FROM) return false;
  for (let i = 0; i < value.length; i++) {
    const item: unknown = value[i];
    if (typeof item !== "number" || (item & 255) !== item) return false;
  }
  return true;
}

/** The JSON text of a byte array, exactly as JSON.stringify writes it. */
function byteArrayText(bytes: number[]): string {
  const ascii = new Uint8Array(bytes.length * 4 + 2);
  let at = 0;
  ascii[at++] = 0x5b; // [
  for (let i = 0; i < bytes.length; i++) {
    if (i > 0) ascii[at++] = 0x2c; // ,
    let value = bytes[i];
    if (value >= 100) {
      ascii[at++] = 0x30 + ((value / 100) | 0);
      value %= 100;
      ascii[at++] = 0x30 + ((value / 10) | 0);
    } else if (value >= 10) {
      ascii[at++] = 0x30 + ((value / 10) | 0);
    }
    ascii[at++] = 0x30 + (value % 10);
  }
  ascii[at++] = 0x5d; // ]
  return new TextDecoder().decode(ascii.subarray(0, at));
}

/** JSON.stringify(message), with large byte arguments written by hand. */
function messageText(message: IpcMessage): string {
  if (!("cmd" in message)) return JSON.stringify(message);
  const entries = Object.entries(message.args);
  if (!entries.some(([, value]) => isByteArray(value))) {
    return JSON.stringify(message);
  }
  const args: string[] = [];
  for (const [key, value] of entries) {
    const text = isByteArray(value)
      ? byteArrayText(value)
      : (JSON.stringify(value) as string | undefined);
    if (text !== undefined) args.push(`${JSON.stringify(key)}:${text}`);
  }
  return `{"cmd":${JSON.stringify(message.cmd)},"args":{${args.join(",")}}}`;
}

function post(message: IpcMessage): Promise<unknown> {
  const ipc = window.webkit?.messageHandlers?.ipc;
  if (!ipc) {
    return Promise.reject(new Error("The command bridge is not available"));
  }
  return ipc.postMessage(messageText(message));
}

/**
 * Calls a back-end command and resolves with its answer exactly as the command
 * produced it (an envelope, a bare value or an answer of its own). A failure
 * without an envelope rejects with the shell's rejection value, untouched.
 * Keys whose value is undefined are left out of the arguments.
 */
export async function invokeRaw<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const text = await post({ cmd, args });
  return JSON.parse(text as string) as T;
}

export type EventHandler<T> = (payload: T) => void;
export type Unlisten = () => void;

const listeners = new Map<string, Set<EventHandler<unknown>>>();

function dispatchEvent(name: string, payload: unknown): void {
  const handlers = listeners.get(name);
  if (!handlers) return;
  // Copy first: a handler may unlisten while the event is being delivered.
  for (const handler of [...handlers]) {
    try {
      handler(payload);
    } catch (error) {
      console.error(`[Events] handler for "${name}" failed:`, error);
    }
  }
}

// The shell's entry point, set once as the page starts: a later subscription
// must not replace whatever has wrapped it meanwhile.
if (typeof window !== "undefined") window.__tavrinEvent = dispatchEvent;

/**
 * Subscribes to a back-end event. Resolves once the shell has been told, with
 * a function that ends this subscription. The shell is asked for an event when
 * its first handler arrives and released when its last handler leaves.
 */
export async function listen<T = unknown>(
  name: string,
  handler: EventHandler<T>,
): Promise<Unlisten> {
  let handlers = listeners.get(name);
  const first = !handlers;
  if (!handlers) {
    handlers = new Set();
    listeners.set(name, handlers);
  }
  const entry = handler as EventHandler<unknown>;
  handlers.add(entry);
  if (first) {
    try {
      await post({ listen: name });
    } catch (error) {
      handlers.delete(entry);
      if (handlers.size === 0) listeners.delete(name);
      throw error;
    }
  }

  let active = true;
  return () => {
    if (!active) return;
    active = false;
    const current = listeners.get(name);
    if (!current) return;
    current.delete(entry);
    if (current.size === 0) {
      listeners.delete(name);
      post({ unlisten: name }).catch((error: unknown) => {
        console.warn(`[Events] failed to stop listening to "${name}":`, error);
      });
    }
  };
}
