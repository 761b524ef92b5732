import { type EntryInput, getEntryByDate, upsertEntry } from "@/lib/commands";
import type { DayData, JournalEntry } from "@/lib/records";

/**
 * Saving one day's entry from any writing view (Today, the calendar's editor,
 * the zen writer).
 *
 * A `DaySaver` keeps, per day key, the texts being edited and the payload last
 * known to be stored. Edits are recorded with `change(date, fields)`, which
 * restarts one timer; when it fires, every day whose payload differs from the
 * stored one is written. `flush(date)` writes a day at once (leaving a day or
 * a view); it writes nothing when nothing changed.
 *
 * Guarantees:
 * - a change is always written under the day it was made for, whatever day the
 *   view shows by the time the write runs;
 * - writes and reads of one day run one after another across the whole page
 *   (`loadDay`), so an older write never lands after a newer one and a read
 *   never returns text older than a write issued before it;
 * - a day is written only after it was loaded (`loaded`); a day whose load
 *   failed (`loadFailed`) accepts no changes and is never written;
 * - after a sync brought other devices' changes (`refreshAfterImport`), a
 *   field the import changed shows the imported text, with the user's
 *   unsaved typing merged in where both changed it, and later writes carry
 *   the imported entry's other fields, never stale ones.
 */

export interface DayFields {
  gratitude: string;
  memory: string;
  accomplishments: string;
  journal: string;
}

export const EMPTY_FIELDS: DayFields = {
  gratitude: "",
  memory: "",
  accomplishments: "",
  journal: "",
};

/** Builds the `entries_upsert` arguments from a day's texts and its loaded entry. */
export type PayloadBuilder = (
  date: string,
  fields: DayFields,
  loaded: JournalEntry | null,
) => EntryInput;

/** The editable texts of a day: its first gratitude, accomplishments one per line. */
function fieldsFromDay(data: DayData | null): DayFields {
  const entry = data?.entry;
  if (!entry) return EMPTY_FIELDS;
  return {
    gratitude: entry.gratitudes[0] ?? "",
    memory: entry.memory ?? "",
    accomplishments: entry.accomplishments.join("\n"),
    journal: entry.journal ?? "",
  };
}

const FIELD_KEYS = {
  gratitude: "gratitudes",
  memory: "memory",
  accomplishments: "accomplishments",
  journal: "journal",
} as const;

type Field = keyof typeof FIELD_KEYS;

const SEGMENT_SEPARATOR = "\n\n---\n\n";

/**
 * Two versions of one text, as sync joins them: the kept version's
 * segments, then those of the other that no kept segment equals or holds.
 */
export function mergeTexts(kept: string, other: string): string {
  const segments = kept.split(SEGMENT_SEPARATOR).filter((s) => s.trim());
  for (const segment of other.split(SEGMENT_SEPARATOR)) {
    if (!segment.trim()) continue;
    if (!segments.some((k) => k.includes(segment))) segments.push(segment);
  }
  return segments.join(SEGMENT_SEPARATOR);
}

/** Two lists of lines, as sync joins lists: the kept lines, then the other's missing ones. */
function mergeLines(kept: string, other: string): string {
  const lines = kept.split("\n");
  const present = new Set(lines.map((line) => line.trim()));
  for (const line of other.split("\n")) {
    if (line.trim() && !present.has(line.trim())) {
      lines.push(line);
      present.add(line.trim());
    }
  }
  return lines.join("\n");
}

/** Accomplishments text to list: one per line, trimmed, empty lines dropped. */
function splitLines(text: string): string[] {
  return text
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "");
}

// The editors show only the first gratitude; further ones a stored entry may
// hold are carried along rather than dropped.
function withFurtherGratitudes(
  first: string[],
  loaded: JournalEntry | null,
): string[] {
  return [...first, ...(loaded?.gratitudes.slice(1) ?? [])];
}

/** The calendar editor's payload: memory and journal trimmed, blank gratitude dropped. */
export const trimmedPayload: PayloadBuilder = (date, fields, loaded) => ({
  date,
  gratitudes: withFurtherGratitudes(
    fields.gratitude.trim() ? [fields.gratitude] : [],
    loaded,
  ),
  memory: fields.memory.trim() || null,
  accomplishments: splitLines(fields.accomplishments),
  journal: fields.journal.trim() || null,
});

/** The Today view's payload: texts as typed, only empty ones dropped. */
export const asTypedPayload: PayloadBuilder = (date, fields, loaded) => ({
  date,
  gratitudes: withFurtherGratitudes(
    fields.gratitude !== "" ? [fields.gratitude] : [],
    loaded,
  ),
  memory: fields.memory !== "" ? fields.memory : null,
  accomplishments: splitLines(fields.accomplishments),
  journal: fields.journal !== "" ? fields.journal : null,
});

// One queue per day for the whole page: every write and read of a day waits
// for the ones issued before it.
const dayQueues = new Map<string, Promise<void>>();

function runForDay<T>(date: string, task: () => Promise<T>): Promise<T> {
  const previous = dayQueues.get(date) ?? Promise.resolve();
  const result = previous.then(task);
  const settled = result.then(
    () => undefined,
    () => undefined,
  );
  dayQueues.set(date, settled);
  void settled.then(() => {
    if (dayQueues.get(date) === settled) dayQueues.delete(date);
  });
  return result;
}

// While the whole journal is being replaced (a backup import), no day is
// written: a save of text typed before would land over the imported journal.
let savesSuspended = false;
const heldSavers = new Set<DaySaver>();

/**
 * Stops every day saver of the page from writing, and resolves once the
 * writes already running have ended. Changes made meanwhile stay pending.
 */
export async function suspendDaySaves(): Promise<void> {
  savesSuspended = true;
  await Promise.all([...dayQueues.values()]);
}

/** Lets the day savers write again; held changes are written after their pause. */
export function resumeDaySaves(): void {
  savesSuspended = false;
  const held = [...heldSavers];
  heldSavers.clear();
  for (const saver of held) saver.writeHeldChanges();
}

/** Reads a day once every write already issued for it has finished. */
export function loadDay(date: string): Promise<DayData> {
  return runForDay(date, () => getEntryByDate(date));
}

// The savers of the views on screen, so that quitting can write what they hold.
const liveSavers = new Set<DaySaver>();

/** Lists a saver among those written on quitting; returns its removal. */
export function registerDaySaver(saver: DaySaver): () => void {
  liveSavers.add(saver);
  return () => {
    liveSavers.delete(saver);
  };
}

/**
 * Writes every pending change of the page now, without waiting for any timer,
 * and resolves once these writes and the ones already running have ended,
 * whether they succeeded or not: with true when every one was written. The
 * shell awaits it before quitting.
 */
export async function flushPendingSaves(): Promise<boolean> {
  const results = await Promise.allSettled(
    [...liveSavers].map((saver) => saver.flushAll()),
  );
  let written = true;
  for (const result of results) {
    if (result.status === "rejected") {
      console.error("[day-saver] Save on quitting failed:", result.reason);
      written = false;
    }
  }
  await Promise.all([...dayQueues.values()]);
  return written;
}

declare global {
  interface Window {
    __tavrinFlushSaves?: () => Promise<boolean>;
  }
}

// The shell's entry point for quitting, set once as the page starts.
if (typeof window !== "undefined")
  window.__tavrinFlushSaves = flushPendingSaves;

export interface DaySaverOptions {
  /** Pause after the last change before the timer writes, in ms. */
  delay: number;
  toPayload: PayloadBuilder;
  /** Awaited after every stored write, outside the day's queue. */
  onSaved?: (date: string) => void | Promise<void>;
  /** Told of each write the timer starts; `done` settles when it ends. */
  onAutosave?: (done: Promise<void>) => void;
  /** Hears of a failed write started by `leave`. */
  onLeaveError?: (error: unknown) => void;
  /** Hears of a day whose texts a read after a sync changed (`refreshAfterImport`). */
  onRefreshed?: (date: string, fields: DayFields) => void;
}

interface DayState {
  status: "ready" | "failed";
  fields: DayFields;
  loaded: JournalEntry | null;
  /** The texts known to be stored, and their payload (as JSON). */
  stored: DayFields;
  storedKey: string;
}

export class DaySaver {
  private options: DaySaverOptions;
  private readonly days = new Map<string, DayState>();
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(options: DaySaverOptions) {
    this.options = options;
  }

  /** Replaces the callbacks (views pass fresh ones on every render). */
  setOptions(options: DaySaverOptions): void {
    this.options = options;
  }

  /**
   * Takes a freshly read day as the base its edits are compared with and
   * returns the texts to show. Changes of the day not yet written are kept.
   */
  loaded(date: string, data: DayData | null): DayFields {
    const previous = this.days.get(date);
    const loaded = data?.entry ?? null;
    const storedKey = this.keyOf(date, fieldsFromDay(data), loaded);
    const keepEdits =
      previous?.status === "ready" && this.isDirty(date, previous);
    const fields = keepEdits ? previous.fields : fieldsFromDay(data);
    this.days.set(date, {
      status: "ready",
      fields,
      loaded,
      stored: fieldsFromDay(data),
      storedKey,
    });
    return fields;
  }

  /**
   * Takes in a read of a day made after other devices' changes were
   * imported. Each field is compared with the text last known to be stored:
   * one the import left alone keeps what the user typed, one the user left
   * alone takes the imported text, and one both changed gets the two merged,
   * the typing first. The read entry becomes the one later writes carry
   * their other fields from. Returns the new texts when they differ from
   * those shown, else null. A day not loaded here is left alone.
   */
  refreshed(date: string, data: DayData): DayFields | null {
    const day = this.days.get(date);
    if (day?.status !== "ready") return null;
    const theirs = fieldsFromDay(data);
    const mine = day.fields;
    const merged = { ...mine };
    for (const field of Object.keys(FIELD_KEYS) as Field[]) {
      if (
        this.sameField(date, field, theirs, day.stored) ||
        this.sameField(date, field, mine, theirs)
      ) {
        continue;
      }
      if (this.sameField(date, field, mine, day.stored)) {
        merged[field] = theirs[field];
      } else {
        merged[field] =
          field === "accomplishments"
            ? mergeLines(mine[field], theirs[field])
            : mergeTexts(mine[field], theirs[field]);
      }
    }
    day.fields = merged;
    day.loaded = data.entry;
    day.stored = theirs;
    day.storedKey = this.keyOf(date, theirs, data.entry);
    // What the merge added to the stored text is written after the pause.
    if (this.timer === undefined && this.isDirty(date, day)) {
      this.restartTimer();
    }
    const changed = (Object.keys(FIELD_KEYS) as Field[]).some(
      (field) => merged[field] !== mine[field],
    );
    return changed ? merged : null;
  }

  /**
   * Reads again the days given and those holding unsaved changes, after a
   * sync imported other devices' changes, and takes each in (`refreshed`).
   * `onRefreshed` hears of every day whose texts changed.
   */
  async refreshAfterImport(shown: string[]): Promise<void> {
    const dates = new Set(
      shown.filter((date) => this.days.get(date)?.status === "ready"),
    );
    for (const date of this.days.keys()) {
      if (this.hasChanges(date)) dates.add(date);
    }
    await Promise.all(
      [...dates].map(async (date) => {
        let data: DayData;
        try {
          data = await loadDay(date);
        } catch (error) {
          console.error(
            "[day-saver] Reading a day after a sync failed:",
            error,
          );
          return;
        }
        const fields = this.refreshed(date, data);
        if (fields) this.options.onRefreshed?.(date, fields);
      }),
    );
  }

  /** Marks a day unreadable: it takes no changes and is never written. */
  loadFailed(date: string): void {
    const previous = this.days.get(date);
    // Unwritten edits of an earlier successful load still deserve a write.
    if (previous?.status === "ready" && this.isDirty(date, previous)) return;
    this.days.set(date, {
      status: "failed",
      fields: EMPTY_FIELDS,
      loaded: null,
      stored: EMPTY_FIELDS,
      storedKey: "",
    });
  }

  canEdit(date: string): boolean {
    return this.days.get(date)?.status === "ready";
  }

  fields(date: string): DayFields {
    const day = this.days.get(date);
    return day?.status === "ready" ? day.fields : EMPTY_FIELDS;
  }

  /** Whether the day holds changes not yet stored. */
  hasChanges(date: string): boolean {
    const day = this.days.get(date);
    return !!day && this.isDirty(date, day);
  }

  /**
   * Records new texts for a day and restarts the timer. Returns false (and
   * records nothing) when the day is not loaded.
   */
  change(date: string, fields: Partial<DayFields>): boolean {
    const day = this.days.get(date);
    if (day?.status !== "ready") return false;
    day.fields = { ...day.fields, ...fields };
    this.restartTimer();
    return true;
  }

  /**
   * Writes the day's changes now. Resolves with whether anything was written
   * (with `force`, the day is written even when unchanged); rejects when the
   * write fails, in which case the changes stay pending.
   */
  async flush(date: string, { force = false } = {}): Promise<boolean> {
    if (!this.hasOtherChanges(date)) this.cancelTimer();
    const written = await runForDay(date, () => this.write(date, force));
    if (written) await this.options.onSaved?.(date);
    return written;
  }

  /** Writes every day with changes now; rejects when any write fails. */
  async flushAll(): Promise<void> {
    this.cancelTimer();
    const results = await Promise.allSettled(
      [...this.days.keys()]
        .filter((date) => this.hasChanges(date))
        .map((date) => this.flush(date)),
    );
    const failure = results.find((r) => r.status === "rejected");
    if (failure) throw (failure as PromiseRejectedResult).reason;
  }

  /** Writes everything pending when the view goes away; failures go to `onLeaveError`. */
  leave(): void {
    this.flushAll().catch((error: unknown) => {
      if (this.options.onLeaveError) this.options.onLeaveError(error);
      else console.error("[day-saver] Save on leaving failed:", error);
    });
  }

  /** Starts the timer again for changes a suspension kept from being written. */
  writeHeldChanges(): void {
    if ([...this.days.keys()].some((date) => this.hasChanges(date))) {
      this.restartTimer();
    }
  }

  cancelTimer(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  private restartTimer(): void {
    this.cancelTimer();
    this.timer = setTimeout(() => {
      this.timer = undefined;
      if (![...this.days.keys()].some((date) => this.hasChanges(date))) return;
      const done = this.flushAll();
      if (this.options.onAutosave) this.options.onAutosave(done);
      else
        done.catch((error) =>
          console.error("[day-saver] Autosave failed:", error),
        );
    }, this.options.delay);
  }

  private hasOtherChanges(date: string): boolean {
    return [...this.days.keys()].some(
      (other) => other !== date && this.hasChanges(other),
    );
  }

  /** Whether two versions of a field would be stored alike. */
  private sameField(date: string, field: Field, a: DayFields, b: DayFields) {
    const key = FIELD_KEYS[field];
    const { toPayload } = this.options;
    return (
      JSON.stringify(toPayload(date, a, null)[key]) ===
      JSON.stringify(toPayload(date, b, null)[key])
    );
  }

  private keyOf(date: string, fields: DayFields, loaded: JournalEntry | null) {
    return JSON.stringify(this.options.toPayload(date, fields, loaded));
  }

  private isDirty(date: string, day: DayState): boolean {
    return (
      day.status === "ready" &&
      this.keyOf(date, day.fields, day.loaded) !== day.storedKey
    );
  }

  // Runs in the day's queue, so it reads the latest texts when its turn comes.
  private async write(date: string, force: boolean): Promise<boolean> {
    const day = this.days.get(date);
    if (day?.status !== "ready") return false;
    if (savesSuspended) {
      heldSavers.add(this);
      return false;
    }
    const fields = day.fields;
    const payload = this.options.toPayload(date, fields, day.loaded);
    const key = JSON.stringify(payload);
    if (!force && key === day.storedKey) return false;
    await upsertEntry(payload);
    // A later load may have replaced the record; only update the one we wrote from.
    if (this.days.get(date) === day) {
      day.stored = fields;
      day.storedKey = key;
    }
    return true;
  }
}
