import {
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";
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
import { highlightMatch } from "./highlight";
import {
  type MonthEntries,
  type SearchField,
  buildSearchFields,
  findMatches,
} from "./searchLogic";
import { type SearchResult, makeSearchResult } from "./searchResult";
import { SearchResultItem } from "./SearchResultItem";

const SEARCH_DEBOUNCE_MS = 150;

// Rows have one fixed height so that only the rows in view need to exist: a
// two-letter query over years of writing can match tens of thousands of texts.
// Lists up to this length are drawn whole, which costs little.
const ALL_ROWS_UP_TO = 100;
const ROW_HEIGHT = 104;
const ROW_STRIDE = ROW_HEIGHT + 4;
const LIST_PADDING = 8;
const OVERSCAN = 3;
// Before the first layout (and where there is none) assume a full dialog.
const FALLBACK_VIEW_HEIGHT = 600;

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

function useDebounced(value: string, delay: number): string {
  const [debounced, setDebounced] = useState("");
  useEffect(() => {
    const timer = setTimeout(() => setDebounced(value), delay);
    return () => clearTimeout(timer);
  }, [value, delay]);
  return debounced;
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
  const debouncedQuery = useDebounced(query, SEARCH_DEBOUNCE_MS);

  const fields = useMemo(() => buildSearchFields(monthEntries), [monthEntries]);
  const matches = useMemo(
    () => (mode === "search" ? findMatches(fields, debouncedQuery) : []),
    [fields, debouncedQuery, mode],
  );

  // The selection belongs to one list of matches: a new list starts at 0.
  const [selection, setSelection] = useState({
    matches: [] as SearchField[],
    index: 0,
  });
  const selectedIndex = selection.matches === matches ? selection.index : 0;

  // Opening, or a new initial query while open, starts a fresh search. The
  // debounced query is left to follow on its own.
  const [seen, setSeen] = useState({ open: false, initialQuery });
  if (seen.open !== open || (open && seen.initialQuery !== initialQuery)) {
    setSeen({ open, initialQuery });
    if (open) {
      setQuery(initialQuery);
      setSelection({ matches: [], index: 0 });
      setMode("search");
      setTodoTitle("");
      setTodoDate(toDateKey(new Date()));
    }
  }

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

  useEffect(() => {
    if (!open) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        close();
        return;
      }
      if (mode === "create") {
        if (event.key === "Enter") void handleCreateTodo();
        return;
      }
      const count = matches.length;
      if (event.key === "ArrowDown") {
        event.preventDefault();
        if (count > 0)
          setSelection({ matches, index: (selectedIndex + 1) % count });
      } else if (event.key === "ArrowUp") {
        event.preventDefault();
        if (count > 0)
          setSelection({
            matches,
            index: (selectedIndex - 1 + count) % count,
          });
      } else if (event.key === "Enter") {
        event.preventDefault();
        if (selectedIndex < count) {
          onSelectResult(
            makeSearchResult(matches[selectedIndex], debouncedQuery),
            debouncedQuery,
          );
          close();
        }
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [
    open,
    mode,
    matches,
    selectedIndex,
    debouncedQuery,
    onSelectResult,
    close,
    handleCreateTodo,
  ]);

  // The result area: which rows are in view, and the two edge fades.
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const [view, setView] = useState({ top: 0, height: 0 });
  const [fades, setFades] = useState({ top: false, bottom: false });
  const measure = useCallback(() => {
    const el = scrollRef.current;
    if (!el) return;
    setView({ top: el.scrollTop, height: el.clientHeight });
    setFades({
      top: el.scrollTop > 0,
      bottom: el.scrollTop + el.clientHeight < el.scrollHeight - 1,
    });
  }, []);
  const attachScroll = useCallback((el: HTMLDivElement | null) => {
    scrollRef.current = el;
    if (el) setView({ top: el.scrollTop, height: el.clientHeight });
  }, []);
  useEffect(() => {
    const el = scrollRef.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() =>
      setView({ top: el.scrollTop, height: el.clientHeight }),
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [open, mode]);

  useLayoutEffect(() => {
    const el = scrollRef.current;
    if (mode !== "search" || matches.length === 0 || !el) return;
    const row = el.querySelector<HTMLElement>(
      `[data-search-item="${selectedIndex}"]`,
    );
    if (row && typeof row.scrollIntoView === "function") {
      row.scrollIntoView({ block: "nearest", behavior: "smooth" });
      return;
    }
    // A row not drawn yet: scroll as little as needed to show where it goes.
    const rowTop = LIST_PADDING + selectedIndex * ROW_STRIDE;
    const rowBottom = rowTop + ROW_HEIGHT + LIST_PADDING;
    let target: number | undefined;
    if (rowTop - LIST_PADDING < el.scrollTop) target = rowTop - LIST_PADDING;
    else if (rowBottom > el.scrollTop + el.clientHeight)
      target = rowBottom - el.clientHeight;
    if (target !== undefined && typeof el.scrollTo === "function") {
      el.scrollTo({ top: Math.max(0, target), behavior: "smooth" });
    }
  }, [selectedIndex, mode, matches.length]);

  const viewHeight = view.height || FALLBACK_VIEW_HEIGHT;
  const drawAll = matches.length <= ALL_ROWS_UP_TO;
  const first = drawAll
    ? 0
    : Math.max(
        0,
        Math.floor((view.top - LIST_PADDING) / ROW_STRIDE) - OVERSCAN,
      );
  const last = drawAll
    ? matches.length
    : Math.min(
        matches.length,
        Math.ceil((view.top + viewHeight) / ROW_STRIDE) + OVERSCAN,
      );
  const rows: number[] = [];
  for (let i = first; i < last; i++) rows.push(i);

  const tabClass = (active: boolean) =>
    joinClassNames(
      "flex flex-1 items-center justify-center gap-2 rounded-md px-3 py-2 text-sm font-medium transition-colors",
      active
        ? "bg-background text-foreground shadow-sm"
        : "text-muted-foreground hover:text-foreground",
    );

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
              className={tabClass(mode === id)}
              onClick={() => setMode(id)}
            >
              <Icon className="size-4" />
              {label}
            </button>
          ))}
        </div>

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
            <div className="relative min-h-0 flex-1">
              <div
                ref={attachScroll}
                onScroll={measure}
                className="h-full overflow-y-auto"
              >
                {query.trim() === "" ? (
                  <div className="flex h-full flex-col items-center justify-center gap-2 p-8 text-center text-muted-foreground">
                    <Search className="size-10 opacity-40" />
                    <p>Start typing to search your journal...</p>
                    <p className="text-xs">
                      Use ↑↓ to navigate, Enter to select, Esc to close
                    </p>
                  </div>
                ) : matches.length === 0 ? (
                  <div className="flex h-full flex-col items-center justify-center gap-2 p-8 text-center text-muted-foreground">
                    <Search className="size-10 opacity-40" />
                    <p>No results found for &quot;{query}&quot;</p>
                    <p className="text-xs">
                      Try different keywords or check your spelling
                    </p>
                  </div>
                ) : (
                  <div
                    role="listbox"
                    aria-label="Search results"
                    className="relative mx-auto max-w-[36rem]"
                    style={{
                      height:
                        matches.length * ROW_STRIDE - 4 + 2 * LIST_PADDING,
                    }}
                  >
                    {rows.map((index) => {
                      const result = makeSearchResult(
                        matches[index],
                        debouncedQuery,
                      );
                      return (
                        <SearchResultItem
                          key={matches[index].id}
                          result={result}
                          query={debouncedQuery}
                          index={index}
                          isSelected={index === selectedIndex}
                          highlightMatch={highlightMatch}
                          onSelect={() => {
                            onSelectResult(result, debouncedQuery);
                            close();
                          }}
                          className="absolute inset-x-2 scroll-my-2 overflow-hidden"
                          style={{
                            top: LIST_PADDING + index * ROW_STRIDE,
                            height: ROW_HEIGHT,
                            width: "auto",
                          }}
                        />
                      );
                    })}
                  </div>
                )}
              </div>
              <div
                id="scroll-top-fade"
                aria-hidden="true"
                className={joinClassNames(
                  "pointer-events-none absolute inset-x-0 top-0 h-4 bg-gradient-to-b from-background to-transparent transition-opacity",
                  fades.top ? "opacity-100" : "opacity-0",
                )}
              />
              <div
                id="scroll-bottom-fade"
                aria-hidden="true"
                className={joinClassNames(
                  "pointer-events-none absolute inset-x-0 bottom-0 h-4 bg-gradient-to-t from-background to-transparent transition-opacity",
                  fades.bottom ? "opacity-100" : "opacity-0",
                )}
              />
            </div>
          </>
        ) : (
          <CreateTodoForm
            todoTitle={todoTitle}
            setTodoTitle={setTodoTitle}
            todoDate={todoDate}
            setTodoDate={setTodoDate}
            isCreatingTodo={creating}
            onCreateTodo={() => void handleCreateTodo()}
            onCancel={close}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}
