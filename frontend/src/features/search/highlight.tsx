import type { ReactNode } from "react";
import { splitHighlight } from "./searchLogic";

export type HighlightFn = (text: string, query: string) => ReactNode;

function highlighter(markClass: string): HighlightFn {
  return (text, query) => {
    const pieces = splitHighlight(text, query);
    if (pieces.length === 1 && !pieces[0].match) return text;
    return pieces.map((piece, i) =>
      piece.match ? (
        <mark key={i} className={markClass}>
          {piece.text}
        </mark>
      ) : (
        piece.text
      ),
    );
  };
}

/** The search modal's highlight: light yellow, close to the text. */
export const highlightMatch = highlighter(
  "rounded-sm bg-yellow-100 px-0.5 text-inherit dark:bg-zinc-700",
);

/** The entry detail dialog's highlight: stronger, with medium weight. */
export const highlightDetail = highlighter(
  "rounded bg-yellow-200 px-1 font-medium text-inherit dark:bg-yellow-700",
);
