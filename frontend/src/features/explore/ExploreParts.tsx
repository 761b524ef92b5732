import { EmojiIcon } from "@/components/icons";
import { Button } from "@/components/ui/button";
import { Card, CardContent } from "@/components/ui/card";
import { Input } from "@/components/ui/input";
import {
  CONTENT_FILTERS,
  type ContentFilterId,
  type JournalStats,
  PERIODS,
  type PeriodId,
  SORTS,
  type SortId,
} from "./exploreLogic";

export function LoadingCard() {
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

/** A card in place of the entries: a large emoji, a heading and a line. */
export function EmojiNotice({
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

function StatCard({
  emoji,
  value,
  label,
  mono,
}: {
  emoji: string;
  value: string | number;
  label: string;
  mono: boolean;
}) {
  return (
    <Card>
      <CardContent className="flex flex-col items-center gap-1 p-4 text-center">
        <EmojiIcon
          useMonochromeIcons={mono}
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

/** The five totals over the whole journal. */
export function StatCards({
  stats,
  mono,
}: {
  stats: JournalStats;
  mono: boolean;
}) {
  const cards: Array<[string, string | number, string]> = [
    ["📔", stats.totalEntries, "Total Entries"],
    ["🙏", stats.totalGratitudes, "Gratitudes"],
    ["💫", stats.memoriesCount, "Memories"],
    ["🏆", stats.totalAccomplishments, "Achievements"],
    [
      "✍️",
      stats.avgWordsPerJournal === 0 ? "—" : stats.avgWordsPerJournal,
      "Avg. Words",
    ],
  ];
  return (
    <div className="grid grid-cols-2 gap-4 md:grid-cols-5">
      {cards.map(([emoji, value, label]) => (
        <StatCard
          key={label}
          emoji={emoji}
          value={value}
          label={label}
          mono={mono}
        />
      ))}
    </div>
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

export interface FilterCardProps {
  mono: boolean;
  searchText: string;
  onSearchText: (text: string) => void;
  period: PeriodId;
  onPeriod: (period: PeriodId) => void;
  content: ContentFilterId;
  onContent: (content: ContentFilterId) => void;
  sort: SortId;
  onNextSort: () => void;
  /** Shown while a text, content filter or period is set. */
  onClear: (() => void) | null;
}

/** The search field, the period and content choices, the sort and "Clear". */
export function FilterCard(props: FilterCardProps) {
  const { mono, content } = props;
  return (
    <Card>
      <CardContent className="flex flex-col gap-4 p-6">
        <Input
          placeholder="🔍 Search your journal entries..."
          value={props.searchText}
          onChange={(e) => props.onSearchText(e.target.value)}
        />
        <div className="grid gap-4 md:grid-cols-3">
          <ChoiceGroup
            title="Time Period"
            choices={PERIODS.map((p) => ({ id: p.id, label: p.button }))}
            selected={props.period}
            onSelect={props.onPeriod}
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
            onSelect={props.onContent}
          />
          <div className="flex flex-col gap-2">
            <span className="text-sm font-medium">Sort &amp; More</span>
            <div className="flex flex-wrap gap-2">
              <Button size="sm" variant="outline" onClick={props.onNextSort}>
                {SORTS.find((s) => s.id === props.sort)!.label}
              </Button>
              {props.onClear && (
                <Button size="sm" variant="ghost" onClick={props.onClear}>
                  Clear
                </Button>
              )}
            </div>
          </div>
        </div>
      </CardContent>
    </Card>
  );
}
