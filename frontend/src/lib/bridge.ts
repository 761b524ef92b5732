// The page talks to the native shell through one WebKit script-message handler
// named "ipc". A command message answers with the back end's JSON text; listen
// and unlisten messages tell the shell which events the page wants delivered
// through window.__tavrinEvent. Where the shell's web process extension is
// there (the handler says `takesBytes`), a command may also go with bytes
// beside its text, {call, bytes}: those arguments travel as bytes, and a
// command that answers bytes answers them as a Uint8Array. A third form,
// {call, known}, is a call whose answer the page keeps (invokeRawKept).

type IpcMessage =
  | { cmd: string; args: Record<string, unknown> }
  | { listen: string }
  | { unlisten: string };

/** A command's JSON text and the arguments it leaves out, as bytes. */
export interface BytesMessage {
  call: string;
  bytes: Record<string, Uint8Array>;
}

/**
 * A command's JSON text whose answer the page keeps, with the digest of the
 * answer it holds ("" for none). Its answer is the text and its digest, or a
 * null text when it is the answer of that digest.
 */
export interface KeptMessage {
  call: string;
  known: string;
}

interface KeptAnswer {
  text: string | null;
  digest?: string;
}

interface IpcHandler {
  postMessage(message: string | BytesMessage | KeptMessage): Promise<unknown>;
  readonly takesBytes?: boolean;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: IpcHandler } };
    __tavrinEvent?: (name: string, payload: unknown) => void;
  }
}

/** Whether the shell's extension is there to take the other two forms. */
function extensionThere(): boolean {
  return window.webkit?.messageHandlers?.ipc?.takesBytes === true;
}

function postMessage(
  message: string | BytesMessage | KeptMessage,
): Promise<unknown> {
  const ipc = window.webkit?.messageHandlers?.ipc;
  if (!ipc) {
    return Promise.reject(new Error("The command bridge is not available"));
  }
  return ipc.postMessage(message);
}

function post(message: IpcMessage | BytesMessage): Promise<unknown> {
  return postMessage("call" in message ? message : JSON.stringify(message));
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
  return (await invokeRawWithText<T>(cmd, args)).value;
}

/** As invokeRaw, with the answer's JSON text beside its value. */
export async function invokeRawWithText<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<{ value: T; text: string }> {
  const text = (await post({ cmd, args })) as string;
  return { value: JSON.parse(text) as T, text };
}

/** As invokeRaw, with the arguments given as the JSON text of their object. */
export async function invokeRawArgsText<T = unknown>(
  cmd: string,
  argsText: string,
): Promise<T> {
  const text = (await postMessage(
    `{"cmd":${JSON.stringify(cmd)},"args":${argsText}}`,
  )) as string;
  return JSON.parse(text) as T;
}

/** The last answer of each kept call, by the call's text. */
const kept = new Map<string, { digest: string; value: unknown }>();

/** Makes a value and all it holds read-only: callers share it. */
function freeze(value: unknown): void {
  if (value === null || typeof value !== "object" || Object.isFrozen(value)) {
    return;
  }
  Object.freeze(value);
  for (const inner of Object.values(value)) freeze(inner);
}

/**
 * As invokeRaw, for a call that reads much and often answers the same (the
 * whole journal): the page keeps its last answer, and when the shell's answer
 * is the same text again, resolves with the value it kept instead of reading
 * it anew. The value is shared by every caller and frozen: read, never change.
 */
export async function invokeRawKept<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  if (!extensionThere()) {
    return invokeRaw<T>(cmd, args);
  }
  const call = JSON.stringify({ cmd, args });
  const before = kept.get(call);
  const answer = (await postMessage({
    call,
    known: before?.digest ?? "",
  })) as KeptAnswer;
  if (answer.text === null && before) return before.value as T;
  if (typeof answer.text !== "string") {
    throw new Error("the shell's answer could not be read");
  }
  const value: unknown = JSON.parse(answer.text);
  freeze(value);
  if (answer.digest) kept.set(call, { digest: answer.digest, value });
  return value as T;
}

/** The bytes as the text carries them: an array of numbers. */
function numbers(bytes: Uint8Array): number[] {
  // A plain loop: Array.from over a typed array is many times slower here.
  const out: number[] = new Array(bytes.length);
  for (let i = 0; i < bytes.length; i++) out[i] = bytes[i];
  return out;
}

/**
 * As invokeRaw, with `bytes` sent as bytes beside the other arguments. An
 * answer of bytes resolves as a Uint8Array; any other answer as its parsed
 * JSON. Without the extension, the bytes go in the text as arrays of numbers
 * and a bytes answer comes back as one.
 */
export async function invokeWithBytes<T = unknown>(
  cmd: string,
  args: Record<string, unknown>,
  bytes: Record<string, Uint8Array>,
): Promise<T | Uint8Array | number[]> {
  if (!extensionThere()) {
    const inText = { ...args };
    for (const [key, value] of Object.entries(bytes)) {
      inText[key] = numbers(value);
    }
    return invokeRaw<T>(cmd, inText);
  }
  const answer = await post({ call: JSON.stringify({ cmd, args }), bytes });
  if (typeof answer === "string") return JSON.parse(answer) as T;
  return ArrayBuffer.isView(answer)
    ? (answer as Uint8Array)
    : new Uint8Array(answer as ArrayBuffer);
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
