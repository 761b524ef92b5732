import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { joinClassNames } from "@/lib/utils";
import type { HighlightFn } from "./highlight";
import type { SearchResult } from "./searchResult";

export interface SearchResultItemProps {
  result: SearchResult;
  query: string;
  isSelected: boolean;
  onSelect: () => void;
  highlightMatch: HighlightFn;
  index: number;
  className?: string;
  style?: React.CSSProperties;
}

export function SearchResultItem({
  result,
  query,
  isSelected,
  onSelect,
  highlightMatch,
  index,
  className,
  style,
}: SearchResultItemProps) {
  // A journal hit shows the sentence that matched: the whole journal cut to
  // two lines would often hide the match.
  const shown = result.type === "journal" ? result.matchedText : result.content;
  return (
    <Button
      type="button"
      variant="ghost"
      role="option"
      data-search-item={index}
      aria-selected={isSelected}
      onClick={onSelect}
      style={style}
      className={joinClassNames(
        "flex h-auto w-full flex-col items-stretch gap-1 whitespace-normal px-3 py-2 text-left font-normal",
        isSelected && "bg-muted ring-1 ring-ring",
        className,
      )}
    >
      <span className="flex items-center gap-2">
        {result.icon}
        <Badge variant="secondary">
          {result.type[0].toUpperCase() + result.type.slice(1)}
        </Badge>
        <span className="text-xs text-muted-foreground">{result.date}</span>
      </span>
      <span className="truncate text-sm font-medium">{result.title}</span>
      <span
        className="line-clamp-2 text-sm text-muted-foreground"
        title={result.content}
      >
        {highlightMatch(shown, query)}
      </span>
    </Button>
  );
}
