// The journal store's records as the back end sends them, and the shapes the
// screens work with.

export interface DailyEntry {
  id: string;
  userId: string;
  date: string;
  /** JSON text of a list of strings, or null. */
  gratitudes: string | null;
  memory: string | null;
  /** JSON text of a list of strings, or null. */
  accomplishments: string | null;
  journal: string | null;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
}

export interface Todo {
  id: string;
  userId: string;
  date: string;
  title: string;
  /** 0 or 1. */
  completed: number;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
}

export interface EntryWithProgress {
  entry: DailyEntry | null;
  progress?: unknown[];
  todos?: Todo[];
}

export interface MonthSummaryItem {
  date: string;
  hasEntry: boolean;
  hasGratitude: boolean;
  hasMemory: boolean;
  hasAccomplishment: boolean;
  hasGoalProgress: boolean;
  hasTodos: boolean;
}

export interface FeedbackState {
  firstUseDate: string | null;
  hasPrompted: boolean;
  hasResponded: boolean;
}

export interface JournalEntry {
  id: string;
  date: string;
  gratitudes: string[];
  memory: string | null;
  accomplishments: string[];
  journal: string | null;
}

export interface TodoItem {
  id: string;
  userId: string;
  date: string;
  title: string;
  completed: boolean;
  createdAt: string;
  updatedAt: string;
}

export interface DayData {
  entry: JournalEntry | null;
  progress: unknown[];
  todos: TodoItem[];
}

function parseList(text: string | null | undefined): string[] {
  // An unreadable list makes the whole read fail rather than show a day
  // without its lists, which a later save would then store.
  return text ? (JSON.parse(text) as string[]) : [];
}

function parseListForReading(
  text: string | null | undefined,
  date: string,
): string[] {
  if (!text) return [];
  try {
    const value: unknown = JSON.parse(text);
    if (Array.isArray(value)) {
      return value.filter((item): item is string => typeof item === "string");
    }
  } catch {
    // Falls through to the warning below.
  }
  console.warn(`[Records] unreadable list in the entry of ${date}`);
  return [];
}

/**
 * Views that only read (search, Explore) pass `readOnly`: an unreadable list
 * then shows as empty instead of failing the whole journal. Editors keep the
 * strict form so that they never save a day whose lists they could not read.
 */
export function toJournalEntry(
  record: DailyEntry | null | undefined,
  { readOnly = false }: { readOnly?: boolean } = {},
): JournalEntry | null {
  if (!record) return null;
  const list = (text: string | null | undefined) =>
    readOnly ? parseListForReading(text, record.date) : parseList(text);
  return {
    id: record.id,
    date: record.date,
    gratitudes: list(record.gratitudes),
    memory: record.memory ?? null,
    accomplishments: list(record.accomplishments),
    journal: record.journal ?? null,
  };
}

export function toTodoItem(record: Todo): TodoItem {
  return {
    id: record.id,
    userId: record.userId,
    date: record.date,
    title: record.title,
    completed: record.completed === 1,
    createdAt: record.createdAt,
    updatedAt: record.updatedAt,
  };
}

export function toDayData(
  record: EntryWithProgress,
  options: { readOnly?: boolean } = {},
): DayData {
  return {
    entry: toJournalEntry(record.entry, options),
    progress: record.progress ?? [],
    todos: (record.todos ?? []).map(toTodoItem),
  };
}

// The cloud record store's records. Absent optional fields come back as null.

/** Bytes cross the command boundary beside the call's JSON text, as bytes. */
export type Bytes = Uint8Array;

/** Whether a value is a Uint8Array, whichever realm made it. */
export function isBytes(value: unknown): value is Bytes {
  return (
    ArrayBuffer.isView(value) &&
    Object.prototype.toString.call(value) === "[object Uint8Array]"
  );
}

export interface CloudKitTargetOptions {
  containerIdentifier?: string | null;
  databaseScope?: string | null;
  zoneName?: string | null;
  subscriptionId?: string | null;
}

export interface CloudKitTarget {
  /** Any text but "cloudkit" reads as "unknown". */
  kind?: string | null;
  identifier: string;
  options?: CloudKitTargetOptions | null;
}

export interface CloudKitArtifactMetadata {
  artifactId?: string | null;
  deviceId?: string | null;
  exportedAt?: string | null;
  changeCount?: number | null;
  changeToken?: string | null;
  checksum?: string | null;
  recordName?: string | null;
  zoneName?: string | null;
  databaseScope?: string | null;
  createdAt?: string | null;
  modifiedAt?: string | null;
}

export interface CloudKitArtifact {
  id: string;
  metadata: CloudKitArtifactMetadata;
}

export interface CloudKitProcessOptions {
  keepRemoteCopy?: boolean | null;
  changeToken?: string | null;
}

export interface CloudKitListResponse {
  artifacts: CloudKitArtifact[];
  nextChangeToken: string | null;
}

export interface CloudKitWriteResponse {
  artifact: CloudKitArtifact;
}

// The sync engine's records.

/** One changed row of daily_entries or todos; `payload` is null for a deleted row. */
export interface SyncChange {
  table: string;
  id: string;
  payload: Record<string, unknown> | null;
  updatedAt: string;
  deletedAt: string | null;
}

export interface SyncConfig {
  salt: string;
  deviceId: string;
}

/** A sync record this device has opened and applied: its name and the change tag it had. */
export interface AppliedSyncRecord {
  changeTag: string;
  name: string;
}
