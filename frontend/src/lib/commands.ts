// The page's one door to the back end's commands. COMMANDS lists every
// command with the argument keys it reads and how it answers; the types of
// both come from that list, and the page calls a command with `invoke`, or
// with one of the command functions at the end where one maps data. A
// command's failure is a CommandError. `command-table.json` is the back end's
// table, which a test holds this list to.

import {
  invokeRaw,
  invokeRawArgsText,
  invokeRawKept,
  invokeRawWithText,
  invokeWithBytes,
} from "./bridge";
import {
  type AppliedSyncRecord,
  type Bytes,
  type CloudKitArtifact,
  type CloudKitArtifactMetadata,
  type CloudKitListResponse,
  type CloudKitProcessOptions,
  type CloudKitTarget,
  type CloudKitWriteResponse,
  type DailyEntry,
  type DayData,
  type EntryWithProgress,
  type FeedbackState,
  type JournalEntry,
  type MonthSummaryItem,
  type SyncChange,
  type SyncConfig,
  type Todo,
  type TodoItem,
  isBytes,
  toDayData,
  toJournalEntry,
  toTodoItem,
} from "./records";

/**
 * A command's failure: a failed result envelope's text with its code beside
 * it, or the text a raw command failed with.
 */
export class CommandError extends Error {
  readonly code: string | undefined;

  constructor(message: string, code: string | undefined) {
    super(message);
    this.name = "CommandError";
    this.code = code;
  }
}

interface Envelope<T> {
  success: boolean;
  data?: T;
  error?: string;
  code?: string;
}

/**
 * "envelope": the result envelope, whose data is the answer; "raw": the bare
 * value, a failure rejecting with its text; "own": an object of the command's
 * own that reports failure inside it.
 */
export type AnswerKind = "envelope" | "raw" | "own";

// `value` only carries a type; it is never set. `bytes` marks an answer or an
// argument that travels as bytes beside the call's JSON text.
interface Answer<K extends AnswerKind, T> {
  readonly kind: K;
  readonly bytes?: true;
  readonly value?: T;
}
interface Arg<T, Optional extends boolean> {
  readonly optional: Optional;
  readonly bytes?: true;
  readonly value?: T;
}

const envelope = <T>(): Answer<"envelope", T> => ({ kind: "envelope" });
const raw = <T>(): Answer<"raw", T> => ({ kind: "raw" });
const own = <T>(): Answer<"own", T> => ({ kind: "own" });
const rawBytes = (): Answer<"raw", Bytes> => ({ kind: "raw", bytes: true });
const required = <T>(): Arg<T, false> => ({ optional: false });
/** May be left out; null counts as left out. */
const optional = <T>(): Arg<T, true> => ({ optional: true });

const text = required<string>();
const flag = required<boolean>();
const bytes: Arg<Bytes, false> = { optional: false, bytes: true };
const target = required<CloudKitTarget>();

/** The answer of open_url and open_folder_dialog. */
export interface OwnAnswer {
  success: boolean;
  error?: string;
  code?: string;
}

/** The data of the three journal imports. */
export interface ImportAnswer {
  imported: boolean;
  path: string;
}

/** The data of sync_export: a written batch, or "No changes to sync". */
export interface SyncExportAnswer {
  changeCount: number;
  exported: boolean;
  exportedAt?: string;
  filename?: string;
  reason?: string;
}

export const COMMANDS = {
  // Journal store
  entries_upsert: {
    args: {
      date: text,
      gratitudes: optional<string[]>(),
      memory: optional<string>(),
      accomplishments: optional<string[]>(),
      journal: optional<string>(),
    },
    answer: envelope<DailyEntry>(),
  },
  entries_get_by_date: {
    args: { date: text },
    answer: envelope<EntryWithProgress>(),
  },
  calendar_get_month_summary: {
    args: { month: text },
    answer: envelope<MonthSummaryItem[]>(),
  },
  entries_get_all_for_search: {
    args: {},
    answer: envelope<EntryWithProgress[]>(),
  },
  entries_get_by_date_range: {
    args: { startDate: text, endDate: text },
    answer: envelope<EntryWithProgress[]>(),
  },
  todos_create: { args: { date: text, title: text }, answer: envelope<Todo>() },
  todos_update: {
    args: {
      id: text,
      title: optional<string>(),
      completed: optional<boolean>(),
      date: optional<string>(),
    },
    answer: envelope<Todo>(),
  },
  todos_delete: { args: { id: text }, answer: envelope<null>() },
  todos_get_by_date: { args: { date: text }, answer: envelope<Todo[]>() },
  todos_get_all_uncompleted: { args: {}, answer: envelope<Todo[]>() },
  get_feedback_state: { args: {}, answer: envelope<FeedbackState>() },
  set_feedback_state: {
    args: {
      firstUseDate: optional<string>(),
      hasPrompted: optional<boolean>(),
      hasResponded: optional<boolean>(),
    },
    answer: envelope<Record<string, never>>(),
  },
  database_export: { args: {}, answer: envelope<{ path: string }>() },
  database_export_encrypted: {
    args: { passphrase: text },
    answer: envelope<{ path: string }>(),
  },
  database_import: { args: {}, answer: envelope<ImportAnswer>() },
  database_import_encrypted: {
    args: { passphrase: text },
    answer: envelope<ImportAnswer>(),
  },
  database_import_from_path: {
    args: { filePath: text },
    answer: envelope<ImportAnswer>(),
  },

  // Desktop host
  focus_window: { args: {}, answer: envelope<null>() },
  toggle_window_visibility: { args: {}, answer: envelope<null>() },
  set_autostart_enabled: {
    args: { enabled: flag },
    answer: envelope<{ enabled: boolean }>(),
  },
  get_autostart_enabled: {
    args: {},
    answer: envelope<{ enabled: boolean }>(),
  },
  open_url: { args: { url: text }, answer: own<OwnAnswer>() },
  register_global_shortcut: {
    args: { shortcut: text },
    answer: envelope<{ message: string; shortcut: string }>(),
  },
  unregister_global_shortcut: {
    args: {},
    answer: envelope<{ message: string }>(),
  },
  trigger_quick_journal_access: { args: {}, answer: envelope<null>() },
  auth_check_configured: {
    args: {},
    answer: envelope<{ configured: boolean }>(),
  },
  auth_setup: {
    args: { passphrase: text },
    answer: envelope<{ configured: boolean }>(),
  },
  auth_unlock: { args: {}, answer: envelope<{ unlocked: boolean }>() },
  auth_lock: { args: {}, answer: envelope<{ locked: boolean }>() },

  // Cloud record store
  cloudkit_ensure_target: { args: { target }, answer: raw<null>() },
  cloudkit_list_artifacts: {
    args: { target },
    answer: raw<CloudKitListResponse>(),
  },
  cloudkit_read_artifact: {
    args: { target, artifactId: text },
    answer: rawBytes(),
  },
  cloudkit_write_artifact: {
    args: {
      target,
      payload: bytes,
      metadata: required<CloudKitArtifactMetadata>(),
    },
    answer: raw<CloudKitWriteResponse>(),
  },
  cloudkit_delete_artifacts: {
    args: { target, artifactIds: required<string[]>() },
    answer: raw<null>(),
  },
  cloudkit_mark_processed: {
    args: {
      target,
      artifact: required<CloudKitArtifact>(),
      options: optional<CloudKitProcessOptions>(),
    },
    answer: raw<null>(),
  },

  // Sync engine
  get_changes_from_database: {
    args: { sinceTimestamp: optional<string>() },
    answer: raw<SyncChange[]>(),
  },
  apply_changes_to_database: {
    args: { changes: required<SyncChange[]>() },
    answer: raw<number>(),
  },
  get_last_sync_time: {
    args: { deviceId: text },
    answer: raw<string | null>(),
  },
  update_last_sync_time: {
    args: { deviceId: text, timestamp: text },
    answer: raw<null>(),
  },
  clear_sync_metadata: { args: {}, answer: raw<{ success: true }>() },
  get_applied_sync_records: { args: {}, answer: raw<AppliedSyncRecord[]>() },
  add_applied_sync_records: {
    args: { records: required<AppliedSyncRecord[]>() },
    answer: raw<null>(),
  },
  load_sync_config: { args: {}, answer: raw<SyncConfig | null>() },
  save_sync_config: {
    args: { config: required<SyncConfig>() },
    answer: raw<{ success: true }>(),
  },
  delete_sync_config: { args: {}, answer: raw<{ success: true }>() },
  derive_key: { args: { passphrase: text, salt: text }, answer: rawBytes() },
  encrypt_data: { args: { data: bytes, key: bytes }, answer: rawBytes() },
  decrypt_data: {
    args: { encryptedData: bytes, key: bytes },
    answer: rawBytes(),
  },
  read_sync_files: { args: { syncFolderPath: text }, answer: raw<string[]>() },
  read_sync_file: { args: { filePath: text }, answer: rawBytes() },
  write_sync_file: {
    args: { filePath: text, data: bytes },
    answer: raw<null>(),
  },
  delete_sync_files: {
    args: { syncFolderPath: text },
    answer: raw<{ success: true }>(),
  },
  open_folder_dialog: {
    args: {},
    answer: own<OwnAnswer & { path?: string }>(),
  },
  sync_setup: {
    args: { passphrase: text },
    answer: envelope<{ deviceId: string; setupComplete: boolean }>(),
  },
  sync_export: {
    args: { passphrase: text, syncFolderPath: text },
    answer: envelope<SyncExportAnswer>(),
  },
  sync_import: {
    args: { passphrase: text, syncFolderPath: text },
    answer: envelope<{ importedCount: number; processedFiles: string[] }>(),
  },
  sync_reset: {
    args: { syncFolderPath: optional<string>() },
    answer: envelope<{ message: string }>(),
  },

  // AI writing assistant
  ai_save_api_key: {
    args: { apiKey: text },
    answer: envelope<{ saved: boolean }>(),
  },
  ai_clear_api_key: { args: {}, answer: envelope<{ cleared: boolean }>() },
  ai_key_status: {
    args: {},
    // The envelope's data may lack the key.
    answer: envelope<{ hasKey?: boolean } | undefined>(),
  },
  ai_execute_prompt: {
    args: {
      prompt: text,
      provider: text,
      baseUrl: optional<string>(),
      model: text,
    },
    // The envelope's data may lack the answer text.
    answer: envelope<{ response?: string } | undefined>(),
  },
} as const;

type Specs = typeof COMMANDS;
export type CommandName = keyof Specs;

type ValueOf<A> = A extends Arg<infer T, boolean> ? T : never;
type ArgsOf<A> = {
  [K in keyof A as A[K] extends Arg<unknown, false> ? K : never]: ValueOf<A[K]>;
} & {
  [K in keyof A as A[K] extends Arg<unknown, true> ? K : never]?: ValueOf<
    A[K]
  > | null;
};

/** The arguments object of a command. */
export type CommandArgs<C extends CommandName> = ArgsOf<Specs[C]["args"]>;
/** What a command's call resolves with: the envelope's data, or the answer itself. */
export type CommandAnswer<C extends CommandName> =
  Specs[C]["answer"] extends Answer<AnswerKind, infer T> ? T : never;

/** Every command with its arguments and answer. */
export type Commands = {
  [C in CommandName]: { args: CommandArgs<C>; answer: CommandAnswer<C> };
};

/** A command that answers its bare value. */
type RawCommand = {
  [C in CommandName]: Specs[C]["answer"] extends Answer<"raw", unknown>
    ? C
    : never;
}[CommandName];

// A command whose arguments may all be left out may be called without any.
type ArgsParameter<C extends CommandName> =
  Record<string, never> extends CommandArgs<C>
    ? [args?: CommandArgs<C>]
    : [args: CommandArgs<C>];

/**
 * Sends a command whose row has bytes, its bytes arguments as bytes beside the
 * rest; its bytes answer comes back as a Uint8Array.
 */
function invokeBytesCommand(
  spec: { args: Record<string, { bytes?: true }> },
  name: string,
  given: Record<string, unknown>,
): Promise<unknown> {
  const args: Record<string, unknown> = {};
  const bytes: Record<string, Uint8Array> = {};
  for (const [key, value] of Object.entries(given)) {
    if (spec.args[key]?.bytes && isBytes(value)) {
      bytes[key] = value;
    } else {
      args[key] = value;
    }
  }
  return invokeWithBytes(name, args, bytes);
}

// The whole journal, read by the search and Explore each time they open: the
// page keeps its answer, and reads it again only when it has changed.
const KEPT = new Set<CommandName>(["entries_get_all_for_search"]);

const hasBytes = (spec: {
  args: Record<string, { bytes?: true }>;
  answer: { bytes?: true };
}) =>
  spec.answer.bytes === true ||
  Object.values(spec.args).some((arg) => arg.bytes === true);

/** A raw command's rejection, its text or an Error holding it, as a CommandError. */
function rawFailure(error: unknown): unknown {
  if (error instanceof CommandError) return error;
  if (error instanceof Error) return new CommandError(error.message, undefined);
  return typeof error === "string" ? new CommandError(error, undefined) : error;
}

/**
 * Calls a command. An envelope command resolves with its data and throws a
 * CommandError when the envelope reports failure; a raw command resolves with
 * its bare value and throws its failure text as a CommandError; an answer of a
 * command's own comes as it is. When the shell rejects the call of any other
 * command (a missing argument), the call rejects with that value, unchanged.
 * A command with bytes in its row sends and takes them as bytes.
 */
export async function invoke<C extends CommandName>(
  name: C,
  ...[args]: ArgsParameter<C>
): Promise<CommandAnswer<C>> {
  const spec = COMMANDS[name];
  const given = (args ?? {}) as Record<string, unknown>;
  let answer: unknown;
  try {
    answer = hasBytes(spec)
      ? await invokeBytesCommand(spec, name, given)
      : KEPT.has(name)
        ? await invokeRawKept<unknown>(name, given)
        : await invokeRaw<unknown>(name, given);
  } catch (error) {
    throw spec.answer.kind === "raw" ? rawFailure(error) : error;
  }
  // Bytes in the text come back as an array of numbers.
  if (spec.answer.bytes && Array.isArray(answer)) {
    answer = Uint8Array.from(answer as number[]);
  }
  if (spec.answer.kind !== "envelope") {
    return answer as CommandAnswer<C>;
  }
  const result = answer as Envelope<CommandAnswer<C>> | null;
  if (result?.success === true) return result.data as CommandAnswer<C>;
  throw new CommandError(result?.error ?? "", result?.code);
}

/**
 * As `invoke` for a raw command that carries no bytes, with the answer's JSON
 * text beside its value: for a caller that writes the answer on as it came.
 */
export async function invokeWithText<C extends RawCommand>(
  name: C,
  ...[args]: ArgsParameter<C>
): Promise<{ value: CommandAnswer<C>; text: string }> {
  try {
    return await invokeRawWithText<CommandAnswer<C>>(
      name,
      (args ?? {}) as Record<string, unknown>,
    );
  } catch (error) {
    throw rawFailure(error);
  }
}

/**
 * As `invoke` for a raw command that carries no bytes, its arguments given as
 * the JSON text of their object: for a caller that holds that text already.
 */
export async function invokeWithArgsText<C extends RawCommand>(
  name: C,
  argsText: string,
): Promise<CommandAnswer<C>> {
  try {
    return await invokeRawArgsText<CommandAnswer<C>>(name, argsText);
  } catch (error) {
    throw rawFailure(error);
  }
}

/** `invoke` under the name the command functions below are known by. */
export const invokeCommand = invoke;

// The command functions: an alias where it only passes its arguments on, a
// wrapper where it maps what goes in or comes out. Every other command is
// called through `invoke` where it is used.

export type EntryInput = Pick<
  JournalEntry,
  "date" | "gratitudes" | "memory" | "accomplishments" | "journal"
>;

export function upsertEntry(entry: EntryInput): Promise<DailyEntry> {
  return invoke("entries_upsert", {
    date: entry.date,
    gratitudes: entry.gratitudes,
    memory: entry.memory,
    accomplishments: entry.accomplishments,
    journal: entry.journal,
  });
}

export async function getEntryByDate(date: string): Promise<DayData> {
  return toDayData(await invoke("entries_get_by_date", { date }));
}

export const getMonthSummary = (month: string) =>
  invoke("calendar_get_month_summary", { month });

export async function getAllEntriesForSearch(): Promise<DayData[]> {
  const records = await invoke("entries_get_all_for_search");
  // Only read views use the whole journal; one bad day must not hide the rest.
  return records.map((record) => toDayData(record, { readOnly: true }));
}

/**
 * The journal's entries alone, in the order sent, for a view that reads the
 * whole journal but none of its todos or progress.
 */
export async function getAllJournalEntries(): Promise<JournalEntry[]> {
  const records = await invoke("entries_get_all_for_search");
  const entries: JournalEntry[] = [];
  for (const record of records) {
    const entry = toJournalEntry(record.entry, { readOnly: true });
    if (entry) entries.push(entry);
  }
  return entries;
}

export async function createTodo(
  date: string,
  title: string,
): Promise<TodoItem> {
  return toTodoItem(await invoke("todos_create", { date, title }));
}

/** Arguments left undefined are not sent, so those fields stay as stored. */
export async function updateTodo(
  id: string,
  title?: string,
  completed?: boolean,
  date?: string,
): Promise<TodoItem> {
  return toTodoItem(
    await invoke("todos_update", { id, title, completed, date }),
  );
}

export const deleteTodo = (id: string) => invoke("todos_delete", { id });

export async function getTodosByDate(date: string): Promise<TodoItem[]> {
  const todos = await invoke("todos_get_by_date", { date });
  return todos.map(toTodoItem);
}

export async function getAllUncompletedTodos(): Promise<TodoItem[]> {
  const todos = await invoke("todos_get_all_uncompleted");
  return todos.map(toTodoItem);
}

export const setAutostartEnabled = (enabled: boolean) =>
  invoke("set_autostart_enabled", { enabled });

export async function getAutostartEnabled(): Promise<boolean> {
  return (await invoke("get_autostart_enabled")).enabled;
}

export async function checkAuthConfigured(): Promise<boolean> {
  return (await invoke("auth_check_configured")).configured;
}

export const setupAuth = (passphrase: string) =>
  invoke("auth_setup", { passphrase });

export const unlockAuth = () => invoke("auth_unlock");
