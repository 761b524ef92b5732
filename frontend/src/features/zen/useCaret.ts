import {
  type RefObject,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";

/**
 * The caret and the height of the zen writer's text area: the area grows with
 * its text (the page scrolls, not the area), starts focused with the caret at
 * the end, and puts the caret after an inserted text, or at the end of a new
 * one, once that is drawn.
 */
export function useCaret({
  textAreaRef,
  layerRef,
  value,
  fontSize,
}: {
  textAreaRef: RefObject<HTMLTextAreaElement | null>;
  /** The scrolling layer around the text area. */
  layerRef: RefObject<HTMLElement | null>;
  value: string;
  fontSize: number;
}) {
  const pendingCaret = useRef<number | null>(null);

  useLayoutEffect(() => {
    const area = textAreaRef.current;
    if (!area) return;
    area.style.height = "auto";
    area.style.height = `${area.scrollHeight}px`;
    if (pendingCaret.current !== null) {
      area.setSelectionRange(pendingCaret.current, pendingCaret.current);
      pendingCaret.current = null;
    }
  }, [value, fontSize, textAreaRef]);

  useEffect(() => {
    const area = textAreaRef.current;
    if (!area) return;
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
  }, [textAreaRef]);

  /**
   * `text` with `insert` in place of the selection; the caret goes right
   * after `insert` once the new text is drawn.
   */
  const insertAtSelection = useCallback(
    (text: string, insert: string) => {
      const area = textAreaRef.current;
      const start = area?.selectionStart ?? text.length;
      const end = area?.selectionEnd ?? text.length;
      pendingCaret.current = start + insert.length;
      return text.slice(0, start) + insert + text.slice(end);
    },
    [textAreaRef],
  );

  const focus = useCallback(() => textAreaRef.current?.focus(), [textAreaRef]);

  /** Focuses the text with the caret and the view at its end. */
  const focusAtEnd = useCallback(() => {
    const area = textAreaRef.current;
    if (!area) return;
    area.focus();
    area.setSelectionRange(area.value.length, area.value.length);
    area.scrollTop = area.scrollHeight;
    const layer = layerRef.current;
    if (layer) layer.scrollTop = layer.scrollHeight;
  }, [textAreaRef, layerRef]);

  // Asked for with a new text: the caret goes to the end once that is drawn.
  const [endRequests, setEndRequests] = useState(0);
  useEffect(() => {
    if (endRequests > 0) focusAtEnd();
  }, [endRequests, focusAtEnd]);
  const focusAtEndWhenDrawn = useCallback(
    () => setEndRequests((n) => n + 1),
    [],
  );

  return useMemo(
    () => ({ insertAtSelection, focus, focusAtEndWhenDrawn }),
    [insertAtSelection, focus, focusAtEndWhenDrawn],
  );
}
