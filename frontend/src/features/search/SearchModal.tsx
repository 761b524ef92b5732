import { useCallback, useMemo, useState } from "react";
import { Plus, Search } from "lucide-react";
import { Badge } from "@/components/ui/badge";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogTitle,
} from "@/components/ui/dialog";
import { Input } from "@/components/ui/input";
import { toDateKey } from "@/lib/dates";
import type { TodoItem } from "@/lib/records";
import { joinClassNames } from "@/lib/utils";
import { useTodoCreation } from "@/shared/todos/useTodoCreation";
import { CreateTodoForm } from "./CreateTodoForm";
import {
  type MonthEntries,
  type SearchField,
  buildSearchFields,
  findMatches,
} from "./searchLogic";
import { type SearchResult, makeSearchResult } from "./searchResult";
import { SearchResults } from "./SearchResults";
import { useDebounced } from "./useDebounced";
import { useResultWindow } from "./useResultWindow";
import { useSearchKeys } from "./useSearchKeys";

const SEARCH_DEBOUNCE_MS = 150;
const NO_FIELDS: SearchField[] = [];

type Mode = "search" | "create";

const MODES = [
  { id: "search", label: "Search", Icon: Search },
  { id: "create", label: "Create Todo", Icon: Plus },
] as const;

export interface SearchModalProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  monthEntries: MonthEntries;
  /** Accepted for the host's sake; not used. */
  goals?: unknown[];
  onSelectResult: (result: SearchResult, query: string) => void;
  onTodoCreated: (todo: TodoItem) => void;
  initialQuery?: string;
}

function ModeTabs({
  mode,
  setMode,
}: {
  mode: Mode;
  setMode: (mode: Mode) => void;
}) {
  return (
    <div
      role="tablist"
      className="mr-10 mt-3 ml-3 flex gap-1 rounded-lg bg-muted p-1"
    >
      {MODES.map(({ id, label, Icon }) => (
        <button
          key={id}
          type="button"
          role="tab"
          aria-selected={mode === id}
          className={joinClassNames(
            "flex flex-1 items-center justify-center gap-2 rounded-md px-3 py-2 text-sm font-medium transition-colors",
            mode === id
              ? "bg-background text-foreground shadow-sm"
              : "text-muted-foreground hover:text-foreground",
          )}
          onClick={() => setMode(id)}
        >
          <Icon className="size-4" />
          {label}
        </button>
      ))}
    </div>
  );
}

export function SearchModal({
  open,
  onOpenChange,
  monthEntries,
  onSelectResult,
  onTodoCreated,
  initialQuery = "",
}: SearchModalProps) {
  const [mode, setMode] = useState<Mode>("search");
  const [query, setQuery] = useState(initialQuery);
  const [todoTitle, setTodoTitle] = useState("");
  const [todoDate, setTodoDate] = useState(() => toDateKey(new Date()));
  const { creating, create } = useTodoCreation();
  // Closed, the query counts as blank, so that the last one does not outlast
  // the search into its next opening.
  const debouncedQuery = useDebounced(open ? query : "", SEARCH_DEBOUNCE_MS);

  // The selection belongs to one list of matches: a new list starts at 0.
  const [selection, setSelection] = useState({
    matches: [] as SearchField[],
    index: 0,
  });

  // Opening, or a new initial query while open, starts a fresh search. The
  // debounced query is left to follow on its own.
  const [seen, setSeen] = useState({ open: false, initialQuery, monthEntries });
  if (seen.open !== open || (open && seen.initialQuery !== initialQuery)) {
    setSeen({ open, initialQuery, monthEntries });
    if (open) {
      setQuery(initialQuery);
      setSelection({ matches: [], index: 0 });
      setMode("search");
      setTodoTitle("");
      setTodoDate(toDateKey(new Date()));
    }
  }

  // Matching needs a lower-cased copy of the whole journal. It is made once a
  // query needs it or, while the search is open, the journal is read anew, and
  // dropped once the closed search's query has gone blank: the page does not
  // carry it the rest of the time, and opening does not wait for it.
  const reread = seen.open && open && seen.monthEntries !== monthEntries;
  const querying = mode === "search" && debouncedQuery.trim() !== "";
  const wanted = querying || reread;
  const fields = useMemo(
    () => (wanted ? buildSearchFields(monthEntries) : NO_FIELDS),
    [wanted, monthEntries],
  );
  const matches = useMemo(
    () => (mode === "search" ? findMatches(fields, debouncedQuery) : []),
    [fields, debouncedQuery, mode],
  );
  const selectedIndex = selection.matches === matches ? selection.index : 0;

  const close = useCallback(() => onOpenChange(false), [onOpenChange]);

  const handleCreateTodo = useCallback(
    () =>
      create(todoDate, todoTitle, (todo) => {
        onTodoCreated(todo);
        close();
        setTodoTitle("");
        setTodoDate(toDateKey(new Date()));
      }),
    [create, todoTitle, todoDate, onTodoCreated, close],
  );

  const createTodo = useCallback(
    () => void handleCreateTodo(),
    [handleCreateTodo],
  );
  const choose = useCallback(
    (index: number) => {
      onSelectResult(
        makeSearchResult(matches[index], debouncedQuery),
        debouncedQuery,
      );
      close();
    },
    [matches, debouncedQuery, onSelectResult, close],
  );
  const select = useCallback(
    (index: number) => setSelection({ matches, index }),
    [matches],
  );
  useSearchKeys({
    open,
    creating: mode === "create",
    count: matches.length,
    selectedIndex,
    select,
    choose,
    createTodo,
    close,
  });

  const results = useResultWindow({
    count: matches.length,
    selectedIndex,
    active: mode === "search",
  });

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="flex h-[min(600px,80vh)] w-[95vw] max-w-[42rem] flex-col gap-0 overflow-hidden p-0 sm:w-[90vw] md:w-[80vw] lg:w-full"
        onOpenAutoFocus={(event) => {
          // The search field takes the focus, not the first tab button.
          event.preventDefault();
          document.getElementById("search-modal-input")?.focus();
        }}
      >
        <DialogTitle className="sr-only">Search</DialogTitle>
        <DialogDescription className="sr-only">
          Search your journal entries or create a todo
        </DialogDescription>
        <ModeTabs mode={mode} setMode={setMode} />

        {mode === "search" ? (
          <>
            <div className="flex items-center gap-2 border-b px-4 py-2">
              <Search className="size-4 shrink-0 text-muted-foreground" />
              <Input
                id="search-modal-input"
                placeholder="Search your journal entries..."
                value={query}
                onChange={(e) => setQuery(e.target.value)}
                className="border-0 shadow-none focus-visible:ring-0 focus-visible:ring-offset-0"
                autoFocus
              />
              <Badge variant="outline">{matches.length}</Badge>
            </div>
            <SearchResults
              query={query}
              matchedQuery={debouncedQuery}
              matches={matches}
              selectedIndex={selectedIndex}
              rows={results.rows}
              attach={results.attach}
              onScroll={results.measure}
              fades={results.fades}
              onChoose={choose}
            />
          </>
        ) : (
          <CreateTodoForm
            todoTitle={todoTitle}
            setTodoTitle={setTodoTitle}
            todoDate={todoDate}
            setTodoDate={setTodoDate}
            isCreatingTodo={creating}
            onCreateTodo={createTodo}
            onCancel={close}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}
