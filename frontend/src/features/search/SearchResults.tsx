import { Search } from "lucide-react";
import { joinClassNames } from "@/lib/utils";
import { highlightMatch } from "./highlight";
import type { SearchField } from "./searchLogic";
import { makeSearchResult } from "./searchResult";
import { SearchResultItem } from "./SearchResultItem";
import { LIST_PADDING, ROW_HEIGHT, ROW_STRIDE } from "./useResultWindow";

export interface SearchResultsProps {
  /** The text in the search field. */
  query: string;
  /** The query the matches were found for. */
  matchedQuery: string;
  matches: SearchField[];
  selectedIndex: number;
  /** The rows in view, and the scroll area's ref, scroll handler and fades. */
  rows: number[];
  attach: (el: HTMLDivElement | null) => void;
  onScroll: () => void;
  fades: { top: boolean; bottom: boolean };
  onChoose: (index: number) => void;
}

function Notice({ title, hint }: { title: string; hint: string }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 p-8 text-center text-muted-foreground">
      <Search className="size-10 opacity-40" />
      <p>{title}</p>
      <p className="text-xs">{hint}</p>
    </div>
  );
}

/** The scrolling list of matches, only the rows in view drawn, with edge fades. */
export function SearchResults({
  query,
  matchedQuery,
  matches,
  selectedIndex,
  rows,
  attach,
  onScroll,
  fades,
  onChoose,
}: SearchResultsProps) {
  return (
    <div className="relative min-h-0 flex-1">
      <div ref={attach} onScroll={onScroll} className="h-full overflow-y-auto">
        {query.trim() === "" ? (
          <Notice
            title="Start typing to search your journal..."
            hint="Use ↑↓ to navigate, Enter to select, Esc to close"
          />
        ) : matches.length === 0 ? (
          <Notice
            title={`No results found for "${query}"`}
            hint="Try different keywords or check your spelling"
          />
        ) : (
          <div
            role="listbox"
            aria-label="Search results"
            className="relative mx-auto max-w-[36rem]"
            style={{
              height: matches.length * ROW_STRIDE - 4 + 2 * LIST_PADDING,
            }}
          >
            {rows.map((index) => (
              <SearchResultItem
                key={matches[index].id}
                result={makeSearchResult(matches[index], matchedQuery)}
                query={matchedQuery}
                index={index}
                isSelected={index === selectedIndex}
                highlightMatch={highlightMatch}
                onSelect={() => onChoose(index)}
                className="absolute inset-x-2 scroll-my-2 overflow-hidden"
                style={{
                  top: LIST_PADDING + index * ROW_STRIDE,
                  height: ROW_HEIGHT,
                  width: "auto",
                }}
              />
            ))}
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
  );
}
