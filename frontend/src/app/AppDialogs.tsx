import { lazyPart } from "@/lib/lazyPart";
import type { TodoItem } from "@/lib/records";
import type { useRatingPrompt } from "@/features/onboarding/useUsagePrompts";
import type { SearchResult } from "@/features/search/searchResult";
import type { EntrySelection } from "./useEntrySelection";
import type { useSearchData } from "./useSearchData";

// Each dialog comes when it is first opened and stays mounted from then on.
const KeyboardShortcutsDialog = lazyPart("the keyboard shortcuts", () =>
  import("./KeyboardShortcutsDialog").then((m) => m.KeyboardShortcutsDialog),
);
const SearchModal = lazyPart("search", () =>
  import("@/features/search/SearchModal").then((m) => m.SearchModal),
);
const QuickTodoDialog = lazyPart("the quick todo", () =>
  import("@/features/todos/QuickTodoDialog").then((m) => m.QuickTodoDialog),
);
const UncompletedTodosDialog = lazyPart("the open todos", () =>
  import("@/features/todos/UncompletedTodosDialog").then(
    (m) => m.UncompletedTodosDialog,
  ),
);
const SettingsDialog = lazyPart("the settings", () =>
  import("@/features/settings-dialog/SettingsDialog").then(
    (m) => m.SettingsDialog,
  ),
);
const EntryDetailDialog = lazyPart("the entry details", () =>
  import("@/features/search/EntryDetailDialog").then(
    (m) => m.EntryDetailDialog,
  ),
);
const RatingPrompt = lazyPart("the rating prompt", () =>
  import("@/features/onboarding/RatingPrompt").then((m) => m.RatingPrompt),
);

type Toggle = { open: boolean; onOpenChange: (open: boolean) => void };

export interface AppDialogsProps {
  help: Toggle;
  /** The quick todo's day: the zen writer's while it is open, else today. */
  todo: Toggle & { date?: string };
  todoList: Toggle;
  settings: Toggle;
  search: ReturnType<typeof useSearchData>;
  selection: EntrySelection;
  rating: ReturnType<typeof useRatingPrompt>;
  onSelectResult: (result: SearchResult, query: string) => void;
  onTodoCreated: (todo: TodoItem) => void;
}

/** The dialogs of the journal screen; each shows while its flag is set. */
export function AppDialogs({
  help,
  todo,
  todoList,
  settings,
  search,
  selection,
  rating,
  onSelectResult,
  onTodoCreated,
}: AppDialogsProps) {
  return (
    <>
      <KeyboardShortcutsDialog when={help.open} {...help} />
      <SearchModal
        when={search.open}
        open={search.open}
        onOpenChange={search.openSearch}
        monthEntries={search.monthEntries}
        goals={[]}
        initialQuery={search.query}
        onSelectResult={onSelectResult}
        onTodoCreated={onTodoCreated}
      />
      <QuickTodoDialog
        when={todo.open}
        {...todo}
        onTodoCreated={onTodoCreated}
      />
      <UncompletedTodosDialog when={todoList.open} {...todoList} />
      <SettingsDialog
        when={settings.open}
        isOpen={settings.open}
        initialTab="general"
        onClose={() => settings.onOpenChange(false)}
      />
      <EntryDetailDialog
        when={selection.detail !== null}
        open={selection.detail !== null}
        onOpenChange={(open) => {
          if (!open) selection.closeDetail();
        }}
        entry={selection.detail?.entry ?? null}
        searchQuery={selection.detail?.query}
        matchedContent={selection.detail?.matched}
        onEditEntry={selection.editEntry}
      />
      <RatingPrompt
        when={rating.open}
        open={rating.open}
        onOpenChange={rating.onOpenChange}
        onRate={rating.onRate}
        onRemindLater={rating.onRemindLater}
        onDismiss={rating.onDismiss}
      />
    </>
  );
}
