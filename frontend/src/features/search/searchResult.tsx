import type { ReactNode } from "react";
import { BookOpen, Heart, Star, Trophy } from "lucide-react";
import { formatShortDay } from "@/lib/dates";
import {
  type SearchField,
  type SearchResultType,
  matchedTextOf,
} from "./searchLogic";

/** One hit of the search, as handed to the host when chosen. */
export interface SearchResult {
  id: string;
  type: SearchResultType;
  date: string;
  title: string;
  content: string;
  matchedText: string;
  icon: ReactNode;
}

/** What the entry detail dialog shows as the place the search found. */
export interface MatchedContent {
  type: SearchResultType;
  text: string;
}

const RESULT_TYPES: Record<
  SearchResultType,
  { label: string; icon: ReactNode }
> = {
  gratitude: {
    label: "Gratitude",
    icon: <Heart size={16} className="text-pink-500" aria-hidden="true" />,
  },
  memory: {
    label: "Memory",
    icon: <Star size={16} className="text-amber-500" aria-hidden="true" />,
  },
  accomplishment: {
    label: "Accomplishment",
    icon: <Trophy size={16} className="text-green-600" aria-hidden="true" />,
  },
  journal: {
    label: "Journal",
    icon: <BookOpen size={16} className="text-zinc-500" aria-hidden="true" />,
  },
};

export function makeSearchResult(
  field: SearchField,
  query: string,
): SearchResult {
  const meta = RESULT_TYPES[field.type];
  return {
    id: field.id,
    type: field.type,
    date: field.date,
    title: `${meta.label} • ${formatShortDay(field.date)}`,
    content: field.content,
    matchedText: matchedTextOf(field, query),
    icon: meta.icon,
  };
}
