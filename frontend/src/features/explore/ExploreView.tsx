import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { useSettings } from "@/shared/settings/SettingsProvider";
import { EntryCardGrid } from "./EntryCard";
import {
  EmojiNotice,
  FilterCard,
  LoadingCard,
  StatCards,
} from "./ExploreParts";
import { useExplore } from "./useExplore";
import { WordCloud } from "./WordCloud";

export interface ExploreViewProps {
  onOpenSearch: (word: string) => void;
}

/** A look back over the whole journal: totals, word cloud, filters, cards. */
export function ExploreView({ onOpenSearch }: ExploreViewProps) {
  const mono = useSettings().settings.useMonochromeIcons;
  const explore = useExplore();
  const { filtered } = explore;
  const count = filtered.length;

  if (explore.loading) return <LoadingCard />;
  if (explore.entries.length === 0) {
    return (
      <div className="flex justify-center py-16">
        <EmojiNotice
          className="w-full max-w-md"
          mono={mono}
          emoji="📔"
          title="No entries yet"
          text="Start journaling to see your entries here. Your journey awaits!"
        />
      </div>
    );
  }

  return (
    <div className="mx-auto flex max-w-[80rem] flex-col gap-6 px-4 pb-24">
      <div className="text-center">
        <h2 className="font-serif text-4xl font-bold">Explore Your Journey</h2>
        <p className="mt-2 text-muted-foreground">
          &quot;The unexamined life is not worth living.&quot; — Discover
          patterns, insights, and growth in your journaling journey.
        </p>
      </div>

      <StatCards stats={explore.stats} mono={mono} />

      <WordCloud
        entries={filtered}
        useMonochromeIcons={mono}
        onWordClick={onOpenSearch}
      />

      <FilterCard
        mono={mono}
        searchText={explore.searchText}
        onSearchText={explore.setSearchText}
        period={explore.period}
        onPeriod={explore.setPeriod}
        content={explore.content}
        onContent={explore.setContent}
        sort={explore.sort}
        onNextSort={explore.cycleSort}
        onClear={explore.filtersSet ? explore.clear : null}
      />

      <div className="flex flex-wrap items-center gap-3">
        <Badge variant="secondary">{explore.summary}</Badge>
        {count > 0 && (
          <span className="text-xs text-muted-foreground">
            Copy includes journal &amp; accomplishments only
          </span>
        )}
      </div>

      {count === 0 ? (
        <EmojiNotice
          mono={mono}
          emoji="🔍"
          title="No entries found"
          text={explore.noneFoundText}
        />
      ) : (
        <EntryCardGrid entries={filtered} useMonochromeIcons={mono} />
      )}

      {count > 0 && (
        <Button
          className="fixed bottom-6 right-6 z-30 shadow-lg"
          onClick={() => void explore.copy()}
        >
          Copy {count}
          {count === 1 ? " Entry" : " Entries"}
        </Button>
      )}
    </div>
  );
}
