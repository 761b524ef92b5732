import type { TodoItem } from "@/lib/records";
import { RatingPrompt, useRatingPrompt } from "@/features/onboarding";
import { EntryDetailDialog } from "@/features/search/EntryDetailDialog";
import { SearchModal } from "@/features/search/SearchModal";
import type { SearchResult } from "@/features/search/searchResult";
import { SettingsDialog } from "@/features/settings-dialog";
import { QuickTodoDialog } from "@/features/todos/QuickTodoDialog";
import { UncompletedTodosDialog } from "@/features/todos/UncompletedTodosDialog";
import { KeyboardShortcutsDialog } from "./KeyboardShortcutsDialog";
import type { EntrySelection } from "./useEntrySelection";
import type { useSearchData } from "./useSearchData";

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
      <KeyboardShortcutsDialog {...help} />
      <SearchModal
        open={search.open}
        onOpenChange={search.openSearch}
        monthEntries={search.monthEntries}
        goals={[]}
        initialQuery={search.query}
        onSelectResult={onSelectResult}
        onTodoCreated={onTodoCreated}
      />
      <QuickTodoDialog {...todo} onTodoCreated={onTodoCreated} />
      <UncompletedTodosDialog {...todoList} />
      <SettingsDialog
        isOpen={settings.open}
        initialTab="general"
        onClose={() => settings.onOpenChange(false)}
      />
      <EntryDetailDialog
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
        open={rating.open}
        onOpenChange={rating.onOpenChange}
        onRate={rating.onRate}
        onRemindLater={rating.onRemindLater}
        onDismiss={rating.onDismiss}
      />
    </>
  );
}
