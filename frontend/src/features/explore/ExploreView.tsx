import { useDeferredValue, useEffect, useMemo, useState } from "react";
import { EmojiIcon } from "@/components/icons";
import { Badge } from "@/components/ui/badge";
import { Button } from "@/components/ui/button";
import { Card, CardContent } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import { useSettings } from "@/shared/settings/SettingsProvider";
import { getAllEntriesForSearch } from "@/lib/commands";
import type { JournalEntry } from "@/lib/records";
import { reportFailure } from "@/lib/errors";
import { toast } from "@/lib/toast";
import { EntryCardGrid } from "./EntryCard";
import {
  CONTENT_FILTERS,
  type ContentFilterId,
  PERIODS,
  type PeriodId,
  SORTS,
  type SortId,
  buildCopyText,
  computeStats,
  filterEntries,
  nextSort,
} from "./exploreLogic";
import { WordCloud } from "./WordCloud";

export interface ExploreViewProps {
  onOpenSearch: (word: string) => void;
}

function StatCard({
  emoji,
  value,
  label,
  useMonochromeIcons,
}: {
  emoji: string;
  value: string | number;
  label: string;
  useMonochromeIcons: boolean;
}) {
  return (
    <Card>
      <CardContent className="flex flex-col items-center gap-1 p-4 text-center">
        <EmojiIcon
          useMonochromeIcons={useMonochromeIcons}
          emoji={emoji}
          size={24}
          className="text-primary"
        />
        <span className="text-2xl font-bold">{value}</span>
        <span className="text-xs text-muted-foreground">{label}</span>
      </CardContent>
    </Card>
  );
}

/** A titled row of buttons of which one is chosen. */
function ChoiceGroup<T extends string>({
  title,
  choices,
  selected,
  onSelect,
}: {
  title: string;
  choices: Array<{ id: T; label: string; icon?: React.ReactNode }>;
  selected: T;
  onSelect: (id: T) => void;
}) {
  return (
    <div className="flex flex-col gap-2">
      <span className="text-sm font-medium">{title}</span>
      <div className="flex flex-wrap gap-2">
        {choices.map((choice) => (
          <Button
            key={choice.id}
            size="sm"
            variant={selected === choice.id ? "default" : "outline"}
            aria-pressed={selected === choice.id}
            onClick={() => onSelect(choice.id)}
          >
            {choice.icon}
            {choice.label}
          </Button>
        ))}
      </div>
    </div>
  );
}

/** A card in place of the entries: a large emoji, a heading and a line. */
function EmojiNotice({
  mono,
  emoji,
  title,
  text,
  className,
}: {
  mono: boolean;
  emoji: string;
  title: string;
  text: string;
  className?: string;
}) {
  return (
    <Card className={className}>
      <CardContent className="flex flex-col items-center gap-3 p-8 text-center">
        <EmojiIcon
          useMonochromeIcons={mono}
          emoji={emoji}
          size={64}
          className="text-primary"
        />
        <p className="text-lg font-semibold">{title}</p>
        <p className="text-sm text-muted-foreground">{text}</p>
      </CardContent>
    </Card>
  );
}

export function ExploreView({ onOpenSearch }: ExploreViewProps) {
  const { settings } = useSettings();
  const mono = settings.useMonochromeIcons;
  const [entries, setEntries] = useState<JournalEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [searchText, setSearchText] = useState("");
  const [content, setContent] = useState<ContentFilterId>("all");
  const [sort, setSort] = useState<SortId>("date-desc");
  const [period, setPeriod] = useState<PeriodId>("all-time");

  useEffect(() => {
    let mounted = true;
    getAllEntriesForSearch()
      .then((days) => {
        if (!mounted) return;
        setEntries(
          days.flatMap((day) => (day.entry === null ? [] : [day.entry])),
        );
      })
      .catch((error: unknown) =>
        reportFailure(
          "Failed to load entries",
          error,
          "Failed to load your journal entries",
        ),
      )
      .finally(() => {
        if (mounted) setLoading(false);
      });
    return () => {
      mounted = false;
    };
  }, []);

  const stats = useMemo(() => computeStats(entries), [entries]);
  // The field shows each keystroke at once; the entries, cloud and cards
  // follow in a render of their own, which a newer keystroke abandons.
  const query = useDeferredValue(searchText);
  const filtered = useMemo(
    () =>
      filterEntries(
        entries,
        { searchText: query, content, sort, period },
        new Date(),
      ),
    [entries, query, content, sort, period],
  );

  const copy = async () => {
    const { text, blocks } = buildCopyText(filtered);
    if (blocks === 0) {
      toast({
        title: "Nothing to copy",
        description:
          "No journal entries or accomplishments found in the filtered results",
        variant: "destructive",
      });
      return;
    }
    try {
      await navigator.clipboard.writeText(text);
      toast({
        title: "Copied to clipboard!",
        description: `${blocks} entries with journal content and accomplishments copied`,
      });
    } catch (error) {
      console.error("Failed to copy to clipboard:", error);
      toast({
        title: "Copy failed",
        description: "Failed to copy to clipboard. Please try again.",
        variant: "destructive",
      });
    }
  };

  if (loading) {
    return (
      <div className="flex justify-center py-16">
        <Card className="w-full max-w-md">
          <CardContent className="flex flex-col items-center gap-3 p-8 text-center">
            <div className="size-10 animate-spin rounded-full border-4 border-primary border-t-transparent" />
            <p className="font-medium">Loading your journey...</p>
            <p className="text-sm text-muted-foreground">
              Gathering all your entries
            </p>
          </CardContent>
        </Card>
      </div>
    );
  }

  if (entries.length === 0) {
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

  const filtersSet =
    searchText !== "" || content !== "all" || period !== "all-time";
  const periodBadge = PERIODS.find((p) => p.id === period)?.badge;
  const count = filtered.length;
  const summary = [
    `${count}${count === 1 ? " entry" : " entries"}`,
    ...(periodBadge ? [periodBadge] : []),
    ...(content !== "all" ? [content] : []),
  ].join(" · ");

  return (
    <div className="mx-auto flex max-w-[80rem] flex-col gap-6 px-4 pb-24">
      <div className="text-center">
        <h2 className="font-serif text-4xl font-bold">Explore Your Journey</h2>
        <p className="mt-2 text-muted-foreground">
          &quot;The unexamined life is not worth living.&quot; — Discover
          patterns, insights, and growth in your journaling journey.
        </p>
      </div>

      <div className="grid grid-cols-2 gap-4 md:grid-cols-5">
        <StatCard
          emoji="📔"
          value={stats.totalEntries}
          label="Total Entries"
          useMonochromeIcons={mono}
        />
        <StatCard
          emoji="🙏"
          value={stats.totalGratitudes}
          label="Gratitudes"
          useMonochromeIcons={mono}
        />
        <StatCard
          emoji="💫"
          value={stats.memoriesCount}
          label="Memories"
          useMonochromeIcons={mono}
        />
        <StatCard
          emoji="🏆"
          value={stats.totalAccomplishments}
          label="Achievements"
          useMonochromeIcons={mono}
        />
        <StatCard
          emoji="✍️"
          value={
            stats.avgWordsPerJournal === 0 ? "—" : stats.avgWordsPerJournal
          }
          label="Avg. Words"
          useMonochromeIcons={mono}
        />
      </div>

      <WordCloud
        entries={filtered}
        useMonochromeIcons={mono}
        onWordClick={onOpenSearch}
      />

      <Card>
        <CardContent className="flex flex-col gap-4 p-6">
          <Input
            placeholder="🔍 Search your journal entries..."
            value={searchText}
            onChange={(e) => setSearchText(e.target.value)}
          />
          <div className="grid gap-4 md:grid-cols-3">
            <ChoiceGroup
              title="Time Period"
              choices={PERIODS.map((p) => ({ id: p.id, label: p.button }))}
              selected={period}
              onSelect={setPeriod}
            />
            <ChoiceGroup
              title="Content Type"
              choices={CONTENT_FILTERS.map((f) => ({
                id: f.id,
                label: f.label,
                icon: f.emoji && (
                  <EmojiIcon
                    useMonochromeIcons={mono}
                    emoji={f.emoji}
                    size={12}
                    className={content === f.id ? "text-white" : "text-primary"}
                  />
                ),
              }))}
              selected={content}
              onSelect={setContent}
            />
            <div className="flex flex-col gap-2">
              <span className="text-sm font-medium">Sort &amp; More</span>
              <div className="flex flex-wrap gap-2">
                <Button
                  size="sm"
                  variant="outline"
                  onClick={() => setSort(nextSort(sort))}
                >
                  {SORTS.find((s) => s.id === sort)!.label}
                </Button>
                {filtersSet && (
                  <Button
                    size="sm"
                    variant="ghost"
                    onClick={() => {
                      setSearchText("");
                      setContent("all");
                      setPeriod("all-time");
                    }}
                  >
                    Clear
                  </Button>
                )}
              </div>
            </div>
          </div>
        </CardContent>
      </Card>

      <div className="flex flex-wrap items-center gap-3">
        <Badge variant="secondary">{summary}</Badge>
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
          text={
            query !== "" || content !== "all"
              ? "Try adjusting your search or filter criteria."
              : "Start journaling to see your entries here!"
          }
        />
      ) : (
        <EntryCardGrid entries={filtered} useMonochromeIcons={mono} />
      )}

      {count > 0 && (
        <Button
          className="fixed bottom-6 right-6 z-30 shadow-lg"
          onClick={() => void copy()}
        >
          Copy {count}
          {count === 1 ? " Entry" : " Entries"}
        </Button>
      )}
    </div>
  );
}
