import { useLayoutEffect, useState } from "react";
import { EmojiIcon } from "@/components/icons";
import {
  Card,
  CardContent,
  CardDescription,
  CardFooter,
  CardHeader,
  CardTitle,
} from "@/components/ui/card";
import type { JournalEntry } from "@/lib/records";
import { joinClassNames } from "@/lib/utils";
import {
  type WordFrequency,
  countEntryWords,
  rankWords,
  wordStyle,
} from "./wordCloud";
import { WordCounter } from "./wordCounter";

// Counting years of entries takes longer than a frame may wait: a count runs
// this long at a time between the page's other work, so the view's first
// screen and each keystroke in the filter are drawn without waiting for it,
// and a count overtaken by newer entries stops.
const SLICE_MS = 8;
// A list this short is counted before the page is painted, so that its words
// are drawn with the view; a longer one is counted after that paint.
const COUNT_AT_ONCE_UP_TO = 100;

/**
 * The cloud's words and the entries they were counted from; until the first
 * count ends, null.
 */
function useWordFrequencies(entries: JournalEntry[], maxWords: number) {
  const [counted, setCounted] = useState<{
    entries: JournalEntry[];
    words: WordFrequency[];
  } | null>(null);

  useLayoutEffect(() => {
    const counter = new WordCounter();
    let next = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const count = () => {
      const until = performance.now() + SLICE_MS;
      while (next < entries.length && performance.now() < until) {
        countEntryWords(counter, entries[next++]);
      }
      if (next < entries.length) {
        timer = setTimeout(count, 0);
      } else {
        setCounted({ entries, words: rankWords(counter, { maxWords }) });
      }
    };
    if (entries.length <= COUNT_AT_ONCE_UP_TO) count();
    else timer = setTimeout(count, 0);
    return () => clearTimeout(timer);
  }, [entries, maxWords]);
  return counted;
}

export interface WordCloudProps {
  entries: JournalEntry[];
  maxWords?: number;
  useMonochromeIcons: boolean;
  className?: string;
  onWordClick?: (word: string) => void;
}

export function WordCloud({
  entries,
  maxWords = 30,
  useMonochromeIcons,
  className,
  onWordClick,
}: WordCloudProps) {
  const counted = useWordFrequencies(entries, maxWords);
  const words = counted?.words ?? [];
  const from = counted?.entries.length ?? 0;

  return (
    <Card className={joinClassNames("overflow-hidden", className)}>
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <EmojiIcon
            useMonochromeIcons={useMonochromeIcons}
            emoji="☁️"
            size={20}
            className="text-primary"
          />
          Word Cloud
        </CardTitle>
        {/* Its line is kept while the words are counted, so that they do
            not move the view below them when they come. */}
        {counted === null ? (
          <CardDescription aria-hidden="true">&nbsp;</CardDescription>
        ) : (
          words.length > 0 && (
            <CardDescription>
              Most frequent words from {from}
              {from === 1 ? " entry" : " entries"}
            </CardDescription>
          )
        )}
      </CardHeader>
      <CardContent>
        {counted === null ? (
          <div className="min-h-[200px]" />
        ) : words.length === 0 ? (
          <div className="flex min-h-[200px] flex-col items-center justify-center gap-2 text-center">
            <span className="text-5xl">📝</span>
            <p className="font-medium">No words to display</p>
            <p className="text-sm text-muted-foreground">
              Start writing to see your word patterns!
            </p>
          </div>
        ) : (
          <div
            data-testid="word-cloud"
            className="flex min-h-[200px] flex-wrap items-center justify-center gap-x-4 gap-y-2"
          >
            {words.map((word) => {
              const style = wordStyle(word.weight);
              const times = word.count === 1 ? "time" : "times";
              const hover = `"${word.text}" appears ${word.count} ${times}${
                onWordClick ? " • Click to search" : ""
              }`;
              const shared = {
                title: hover,
                style: {
                  fontSize: `${style.fontSize}px`,
                  opacity: style.opacity,
                  fontWeight: style.fontWeight,
                  textShadow: style.textShadow,
                },
                className: joinClassNames(
                  "select-none text-primary transition-all duration-300 hover:scale-110",
                  onWordClick && "cursor-pointer hover:brightness-125",
                ),
              };
              return onWordClick ? (
                <button
                  key={word.text}
                  type="button"
                  onClick={() => onWordClick(word.text)}
                  {...shared}
                >
                  {word.text}
                </button>
              ) : (
                <span key={word.text} {...shared}>
                  {word.text}
                </span>
              );
            })}
          </div>
        )}
      </CardContent>
      <CardFooter className="justify-center text-xs text-muted-foreground">
        Word size and opacity reflect frequency • Hover to highlight
      </CardFooter>
    </Card>
  );
}
