import { invokeRaw } from "./bridge";
import {
  type DailyEntry,
  type DayData,
  type EntryWithProgress,
  type JournalEntry,
  type MonthSummaryItem,
  type Todo,
  type TodoItem,
  toDayData,
  toTodoItem,
} from "./records";

/** A failed result envelope: the back end's text as message, its code beside it. */
export class CommandError extends Error {
  readonly code: string | undefined;

  constructor(message: string, code: string | undefined) {
    super(message);
    this.name = "CommandError";
    this.code = code;
  }
}

/** The result envelope most commands answer with. */
export interface Envelope<T = unknown> {
  success: boolean;
  data?: T;
  error?: string;
  code?: string;
}

/**
 * Calls a command that answers with a result envelope and returns its data.
 * A failed envelope throws a CommandError; a rejection of the call itself
 * passes through unchanged.
 */
export async function invokeCommand<T = unknown>(
  cmd: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  const answer = await invokeRaw<Envelope<T> | null>(cmd, args);
  if (answer?.success === true) return answer.data as T;
  throw new CommandError(answer?.error ?? "", answer?.code);
}

export async function checkAuthConfigured(): Promise<boolean> {
  const data = await invokeCommand<{ configured: boolean }>(
    "auth_check_configured",
  );
  return data.configured;
}

export async function setupAuth(passphrase: string): Promise<void> {
  await invokeCommand("auth_setup", { passphrase });
}

export async function unlockAuth(): Promise<void> {
  await invokeCommand("auth_unlock");
}

export function getMonthSummary(month: string): Promise<MonthSummaryItem[]> {
  return invokeCommand<MonthSummaryItem[]>("calendar_get_month_summary", {
    month,
  });
}

export async function getEntryByDate(date: string): Promise<DayData> {
  return toDayData(
    await invokeCommand<EntryWithProgress>("entries_get_by_date", { date }),
  );
}

export async function getAllEntriesForSearch(): Promise<DayData[]> {
  const records = await invokeCommand<EntryWithProgress[]>(
    "entries_get_all_for_search",
  );
  // Only read views use the whole journal; one bad day must not hide the rest.
  return records.map((record) => toDayData(record, { readOnly: true }));
}

export type EntryInput = Pick<
  JournalEntry,
  "date" | "gratitudes" | "memory" | "accomplishments" | "journal"
>;

export function upsertEntry(entry: EntryInput): Promise<DailyEntry> {
  return invokeCommand<DailyEntry>("entries_upsert", {
    date: entry.date,
    gratitudes: entry.gratitudes,
    memory: entry.memory,
    accomplishments: entry.accomplishments,
    journal: entry.journal,
  });
}

export async function createTodo(
  date: string,
  title: string,
): Promise<TodoItem> {
  return toTodoItem(await invokeCommand<Todo>("todos_create", { date, title }));
}

/** Arguments left undefined are not sent, so those fields stay as stored. */
export async function updateTodo(
  id: string,
  title?: string,
  completed?: boolean,
  date?: string,
): Promise<TodoItem> {
  return toTodoItem(
    await invokeCommand<Todo>("todos_update", { id, title, completed, date }),
  );
}

export async function deleteTodo(id: string): Promise<void> {
  await invokeCommand("todos_delete", { id });
}

export async function getTodosByDate(date: string): Promise<TodoItem[]> {
  const todos = await invokeCommand<Todo[]>("todos_get_by_date", { date });
  return todos.map(toTodoItem);
}

export async function getAllUncompletedTodos(): Promise<TodoItem[]> {
  const todos = await invokeCommand<Todo[]>("todos_get_all_uncompleted");
  return todos.map(toTodoItem);
}

export async function setAutostartEnabled(enabled: boolean): Promise<void> {
  await invokeCommand("set_autostart_enabled", { enabled });
}

export async function getAutostartEnabled(): Promise<boolean> {
  const data = await invokeCommand<{ enabled: boolean }>(
    "get_autostart_enabled",
  );
  return data.enabled;
}
