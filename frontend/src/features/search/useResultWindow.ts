import { useCallback, useLayoutEffect, useRef, useState } from "react";

// Rows have one fixed height so that only the rows in view need to exist: a
// two-letter query over years of writing can match tens of thousands of texts.
// Lists up to this length are drawn whole, which costs little.
const ALL_ROWS_UP_TO = 100;
export const ROW_HEIGHT = 104;
export const ROW_STRIDE = ROW_HEIGHT + 4;
export const LIST_PADDING = 8;
const OVERSCAN = 3;
// Before the first layout (and where there is none) assume a full dialog.
const FALLBACK_VIEW_HEIGHT = 600;

/**
 * The scrolling result area of the search: which of `count` rows are in
 * view, whether the edge fades show, and scrolling the selected row into
 * view. `attach` is the area's ref, `measure` its scroll handler.
 */
export function useResultWindow({
  count,
  selectedIndex,
  active,
}: {
  count: number;
  selectedIndex: number;
  /** The result list is shown. */
  active: boolean;
}) {
  const scrollRef = useRef<HTMLDivElement | null>(null);
  const [view, setView] = useState({ top: 0, height: 0 });
  const [fades, setFades] = useState({ top: false, bottom: false });

  const measure = useCallback(() => {
    const el = scrollRef.current;
    if (!el) return;
    setView({ top: el.scrollTop, height: el.clientHeight });
    setFades({
      top: el.scrollTop > 0,
      bottom: el.scrollTop + el.clientHeight < el.scrollHeight - 1,
    });
  }, []);

  // The area comes and goes with the dialog and its mode; while it is there,
  // a change of its size redraws the rows in view.
  const attach = useCallback((el: HTMLDivElement | null) => {
    scrollRef.current = el;
    if (!el) return;
    setView({ top: el.scrollTop, height: el.clientHeight });
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() =>
      setView({ top: el.scrollTop, height: el.clientHeight }),
    );
    observer.observe(el);
    return () => {
      observer.disconnect();
      scrollRef.current = null;
    };
  }, []);

  useLayoutEffect(() => {
    const el = scrollRef.current;
    if (!active || count === 0 || !el) return;
    const row = el.querySelector<HTMLElement>(
      `[data-search-item="${selectedIndex}"]`,
    );
    if (row && typeof row.scrollIntoView === "function") {
      row.scrollIntoView({ block: "nearest", behavior: "smooth" });
      return;
    }
    // A row not drawn yet: scroll as little as needed to show where it goes.
    const rowTop = LIST_PADDING + selectedIndex * ROW_STRIDE;
    const rowBottom = rowTop + ROW_HEIGHT + LIST_PADDING;
    let target: number | undefined;
    if (rowTop - LIST_PADDING < el.scrollTop) target = rowTop - LIST_PADDING;
    else if (rowBottom > el.scrollTop + el.clientHeight)
      target = rowBottom - el.clientHeight;
    if (target !== undefined && typeof el.scrollTo === "function") {
      el.scrollTo({ top: Math.max(0, target), behavior: "smooth" });
    }
  }, [selectedIndex, active, count]);

  const viewHeight = view.height || FALLBACK_VIEW_HEIGHT;
  const drawAll = count <= ALL_ROWS_UP_TO;
  const first = drawAll
    ? 0
    : Math.max(
        0,
        Math.floor((view.top - LIST_PADDING) / ROW_STRIDE) - OVERSCAN,
      );
  const last = drawAll
    ? count
    : Math.min(
        count,
        Math.ceil((view.top + viewHeight) / ROW_STRIDE) + OVERSCAN,
      );
  const rows: number[] = [];
  for (let i = first; i < last; i++) rows.push(i);

  return { attach, measure, fades, rows };
}
