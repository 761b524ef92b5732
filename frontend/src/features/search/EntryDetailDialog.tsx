import type { ReactNode } from "react";
import { BookOpen, Heart, Pencil, Sparkles, Trophy } from "lucide-react";
import { Button } from "@/components/ui/button";
import { Card, CardContent, CardHeader } from "@/components/ui/card";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Separator } from "@/components/ui/separator";
import { MarkdownView } from "@/shared/markdown/MarkdownView";
import { formatLongDay } from "@/lib/dates";
import type { JournalEntry } from "@/lib/records";
import { highlightDetail } from "./highlight";
import type { MatchedContent } from "./searchResult";

export interface EntryDetailDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  entry: JournalEntry | null;
  searchQuery?: string;
  matchedContent?: MatchedContent;
  onEditEntry?: (date: string) => void;
}

const FOUND_ICONS: Record<string, ReactNode> = {
  gratitude: <Heart size={16} className="text-primary" />,
  memory: <Sparkles size={16} className="text-primary" />,
  accomplishment: <Trophy size={16} className="text-primary" />,
  journal: <BookOpen size={16} className="text-primary" />,
};

function Section({
  icon,
  title,
  children,
}: {
  icon: ReactNode;
  title: string;
  children: ReactNode;
}) {
  return (
    <Card>
      <CardHeader className="gap-3 space-y-0 pb-3">
        <div className="flex items-center gap-2">
          <span className="text-primary">{icon}</span>
          <h3 className="font-semibold">{title}</h3>
          <span className="ml-auto flex size-5 shrink-0 items-center justify-center rounded-full bg-primary text-xs text-primary-foreground">
            ✓
          </span>
        </div>
        <Separator />
      </CardHeader>
      <CardContent>{children}</CardContent>
    </Card>
  );
}

const isBlank = (text: string | null) => text === null || text.trim() === "";

export function EntryDetailDialog({
  open,
  onOpenChange,
  entry,
  searchQuery,
  matchedContent,
  onEditEntry,
}: EntryDetailDialogProps) {
  if (!entry) return null;
  const query = searchQuery ?? "";
  const mark = (text: string) => highlightDetail(text, query);
  const hasContent =
    !isBlank(entry.journal) ||
    !isBlank(entry.memory) ||
    entry.gratitudes.length > 0 ||
    entry.accomplishments.length > 0;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="flex max-h-[80vh] max-w-[56rem] flex-col">
        <DialogHeader className="flex-row items-start gap-4 space-y-0 pr-8">
          <div className="flex flex-1 flex-col gap-1.5">
            <DialogTitle className="font-serif text-2xl">
              {formatLongDay(entry.date)}
            </DialogTitle>
            {searchQuery ? (
              <DialogDescription>
                Search results for &quot;{searchQuery}&quot;
              </DialogDescription>
            ) : (
              <DialogDescription className="sr-only">
                The whole entry of this day
              </DialogDescription>
            )}
          </div>
          <Button
            variant="outline"
            size="sm"
            aria-label="Edit entry"
            onClick={() => {
              onEditEntry?.(entry.date);
              onOpenChange(false);
            }}
          >
            <Pencil size={14} />
          </Button>
        </DialogHeader>

        {/* Isolated so that the card's spinners repaint only themselves (see SettingsDialog). */}
        <div className="isolate min-h-0 flex-1 overflow-y-auto">
          {!hasContent ? (
            <div className="flex flex-col items-center gap-2 py-12 text-center">
              <span className="text-5xl">📝</span>
              <p className="text-muted-foreground">
                No content found for this day
              </p>
            </div>
          ) : (
            <div className="flex flex-col gap-4">
              {matchedContent && (
                <div className="rounded-lg border border-yellow-300 bg-yellow-50 p-4 dark:border-yellow-800 dark:bg-yellow-950/40">
                  <div className="mb-2 flex items-center gap-2 text-sm font-medium">
                    {FOUND_ICONS[matchedContent.type]}
                    Found in {matchedContent.type}
                  </div>
                  <p>{mark(matchedContent.text)}</p>
                </div>
              )}
              {!isBlank(entry.journal) && (
                <Section icon={<BookOpen size={16} />} title="Journal">
                  {searchQuery ? (
                    <p>{mark(entry.journal!)}</p>
                  ) : (
                    <MarkdownView content={entry.journal} />
                  )}
                </Section>
              )}
              {entry.gratitudes.length > 0 && (
                <Section icon={<Heart size={16} />} title="Gratitude">
                  {entry.gratitudes.map((item, i) => (
                    <p key={i}>• {mark(item)}</p>
                  ))}
                </Section>
              )}
              {!isBlank(entry.memory) && (
                <Section icon={<Sparkles size={16} />} title="Memory">
                  <p>{mark(entry.memory!)}</p>
                </Section>
              )}
              {entry.accomplishments.length > 0 && (
                <Section icon={<Trophy size={16} />} title="Accomplishments">
                  {entry.accomplishments.map((item, i) => (
                    <p key={i}>• {mark(item)}</p>
                  ))}
                </Section>
              )}
            </div>
          )}
        </div>
      </DialogContent>
    </Dialog>
  );
}
