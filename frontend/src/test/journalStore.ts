// A small in-memory journal behind the fake bridge: entries and todos by day,
// answering the journal commands the way the back end shapes them.

import type { DailyEntry, Todo } from "@/lib/records";
import { type FakeBridge, installFakeBridge } from "./fakeBridge";

export interface StoredDay {
  gratitudes?: string[];
  memory?: string | null;
  accomplishments?: string[];
  journal?: string | null;
}

export interface JournalStore {
  bridge: FakeBridge;
  entries: Map<string, StoredDay>;
  todos: Todo[];
  /** The arguments of every entries_upsert, in order. */
  upserts(): Array<Record<string, unknown>>;
  /** Makes calls of `cmd` (those `when` picks, or all) fail with this text until `heal`. */
  fail(
    cmd: string,
    message: string,
    when?: (args: Record<string, unknown>) => boolean,
  ): void;
  heal(cmd: string): void;
}

const ok = (data: unknown) => ({ success: true, data });

function record(date: string, day: StoredDay): DailyEntry {
  const list = (items?: string[]) =>
    items && items.length > 0 ? JSON.stringify(items) : null;
  return {
    id: `entry-${date}`,
    userId: "00000000-0000-0000-0000-000000000001",
    date,
    gratitudes: list(day.gratitudes),
    memory: day.memory ?? null,
    accomplishments: list(day.accomplishments),
    journal: day.journal ?? null,
    createdAt: "2025-01-01T00:00:00Z",
    updatedAt: "2025-01-01T00:00:00Z",
    deletedAt: null,
  };
}

export function todo(date: string, title: string, completed = false): Todo {
  return {
    id: `todo-${date}-${title}`,
    userId: "00000000-0000-0000-0000-000000000001",
    date,
    title,
    completed: completed ? 1 : 0,
    createdAt: "2025-01-01T00:00:00Z",
    updatedAt: "2025-01-01T00:00:00Z",
    deletedAt: null,
  };
}

export function installJournalStore(
  initial: Record<string, StoredDay> = {},
  initialTodos: Todo[] = [],
): JournalStore {
  const entries = new Map(Object.entries(initial));
  const todos = [...initialTodos];
  const failing = new Map<
    string,
    { message: string; when?: (args: Record<string, unknown>) => boolean }
  >();
  const bridge = installFakeBridge();

  const handle = (
    cmd: string,
    body: (args: Record<string, unknown>) => unknown,
  ) =>
    bridge.handle(cmd, (args) => {
      const failure = failing.get(cmd);
      if (failure && (!failure.when || failure.when(args))) {
        return {
          success: false,
          error: failure.message,
          code: "INTERNAL_ERROR",
        };
      }
      return ok(body(args));
    });

  bridge.handle("ai_key_status", () => ok({ hasKey: false }));
  handle("entries_get_by_date", ({ date }) => {
    const day = entries.get(date as string);
    return {
      entry: day ? record(date as string, day) : null,
      progress: [],
      todos: todos.filter((t) => t.date === date),
    };
  });
  handle("entries_upsert", (args) => {
    const day: StoredDay = {
      gratitudes: args.gratitudes as string[],
      memory: args.memory as string | null,
      accomplishments: args.accomplishments as string[],
      journal: args.journal as string | null,
    };
    entries.set(args.date as string, day);
    return record(args.date as string, day);
  });
  handle("calendar_get_month_summary", ({ month }) =>
    [...entries.keys()]
      .filter((date) => date.startsWith(`${month}-`))
      .sort()
      .map((date) => {
        const day = entries.get(date)!;
        return {
          date,
          hasEntry: true,
          hasGratitude: (day.gratitudes?.length ?? 0) > 0,
          hasMemory: !!day.memory,
          hasAccomplishment: (day.accomplishments?.length ?? 0) > 0,
          hasGoalProgress: false,
          hasTodos: todos.some((t) => t.date === date),
        };
      }),
  );
  handle("entries_get_all_for_search", () =>
    [...entries.keys()].sort().map((date) => ({
      entry: record(date, entries.get(date)!),
      progress: [],
      todos: todos.filter((t) => t.date === date),
    })),
  );
  handle("todos_get_by_date", ({ date }) =>
    todos.filter((t) => t.date === date),
  );
  handle("todos_get_all_uncompleted", () =>
    todos.filter((t) => t.completed === 0),
  );
  handle("todos_create", ({ date, title }) => {
    const created = todo(date as string, title as string);
    todos.push(created);
    return created;
  });
  handle("todos_update", ({ id, title, completed, date }) => {
    const found = todos.find((t) => t.id === id)!;
    if (title !== undefined) found.title = title as string;
    if (completed !== undefined) found.completed = completed ? 1 : 0;
    if (date !== undefined) found.date = date as string;
    return { ...found };
  });
  handle("todos_delete", ({ id }) => {
    todos.splice(
      todos.findIndex((t) => t.id === id),
      1,
    );
    return { deleted: true };
  });

  return {
    bridge,
    entries,
    todos,
    upserts: () =>
      bridge.calls.filter((c) => c.cmd === "entries_upsert").map((c) => c.args),
    fail: (cmd, message, when) => void failing.set(cmd, { message, when }),
    heal: (cmd) => void failing.delete(cmd),
  };
}
