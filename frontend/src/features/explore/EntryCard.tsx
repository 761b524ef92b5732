import { memo, startTransition, useEffect, useRef, useState } from "react";
import { EmojiIcon } from "@/components/icons";
import { Card, CardContent, CardHeader } from "@/components/ui/card";
import { MarkdownView } from "@/shared/markdown/MarkdownView";
import { formatShortDay } from "@/lib/dates";
import type { JournalEntry } from "@/lib/records";
import { ageLabel } from "./exploreLogic";

const cut = (text: string, length: number) =>
  text.length > length ? `${text.slice(0, length)}...` : text;

interface Section {
  emoji: string;
  title: string;
  body: React.ReactNode;
}

function sectionsOf(entry: JournalEntry): Section[] {
  const sections: Section[] = [];
  const list = (items: string[]) =>
    items.map((item, i) => <p key={i}>• {item}</p>);
  if (entry.journal) {
    sections.push({
      emoji: "📔",
      title: "Journal",
      body: <MarkdownView content={cut(entry.journal, 150)} />,
    });
  }
  if (entry.gratitudes.length > 0) {
    sections.push({
      emoji: "🙏",
      title: "Gratitude",
      body: list(entry.gratitudes),
    });
  }
  if (entry.memory) {
    sections.push({
      emoji: "💫",
      title: "Memory",
      body: <p>{cut(entry.memory, 100)}</p>,
    });
  }
  if (entry.accomplishments.length > 0) {
    sections.push({
      emoji: "🏆",
      title: "Achievements",
      body: list(entry.accomplishments),
    });
  }
  return sections;
}

export function EntryCard({
  entry,
  now,
  useMonochromeIcons,
}: {
  entry: JournalEntry;
  now: Date;
  useMonochromeIcons: boolean;
}) {
  const sections = sectionsOf(entry);
  return (
    <Card data-testid="entry-card" className="flex flex-col">
      <CardHeader className="flex-row items-start justify-between gap-2 space-y-0 pb-3">
        <div>
          <h3 className="font-serif text-lg font-semibold">
            {formatShortDay(entry.date)}
          </h3>
          <p className="text-sm text-muted-foreground">
            {ageLabel(entry.date, now)}
          </p>
        </div>
        <div className="flex gap-1">
          {sections.map((s) => (
            <span
              key={s.title}
              title={s.title}
              className="flex size-6 items-center justify-center rounded-full bg-primary/10 text-primary"
            >
              <EmojiIcon
                useMonochromeIcons={useMonochromeIcons}
                emoji={s.emoji}
                size={12}
              />
            </span>
          ))}
        </div>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {sections.map((s) => (
          <section key={s.title} className="flex flex-col gap-1">
            <h4 className="flex items-center gap-1.5 text-sm font-medium">
              <EmojiIcon
                useMonochromeIcons={useMonochromeIcons}
                emoji={s.emoji}
                size={16}
                className="text-primary"
              />
              {s.title}
            </h4>
            <div className="rounded-md bg-muted/60 p-3 text-sm">{s.body}</div>
          </section>
        ))}
      </CardContent>
    </Card>
  );
}

// Cards are drawn a batch at a time as the list is scrolled: years of
// entries would otherwise hold up the first view of the page, where the
// statistics, cloud and filters leave room for the top of one row of cards
// at most, so the first batch is that row. Shorter lists are drawn whole.
const ALL_CARDS_UP_TO = 100;
const FIRST_BATCH = 3;
const BATCH = 24;

export const EntryCardGrid = memo(function EntryCardGrid({
  entries,
  useMonochromeIcons,
}: {
  entries: JournalEntry[];
  useMonochromeIcons: boolean;
}) {
  const [limit, setLimit] = useState({ entries, count: FIRST_BATCH });
  const count = limit.entries === entries ? limit.count : FIRST_BATCH;
  const sentinel = useRef<HTMLDivElement | null>(null);
  const canObserve =
    typeof IntersectionObserver !== "undefined" &&
    entries.length > ALL_CARDS_UP_TO;
  const shown = canObserve ? entries.slice(0, count) : entries;

  useEffect(() => {
    const el = sentinel.current;
    if (!el || !canObserve) return;
    const observer = new IntersectionObserver(
      (records) => {
        // A later batch gives way to the cloud and to keys typed meanwhile.
        if (records.some((r) => r.isIntersecting)) {
          startTransition(() => setLimit({ entries, count: count + BATCH }));
        }
      },
      { rootMargin: "800px" },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [entries, count, canObserve]);

  const now = new Date();
  return (
    <>
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-3">
        {shown.map((entry) => (
          <EntryCard
            key={entry.id}
            entry={entry}
            now={now}
            useMonochromeIcons={useMonochromeIcons}
          />
        ))}
      </div>
      {shown.length < entries.length && (
        <div ref={sentinel} aria-hidden="true" className="h-px" />
      )}
    </>
  );
});
