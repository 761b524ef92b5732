import {
  type ReactNode,
  type RefObject,
  createContext,
  useCallback,
  useContext,
  useMemo,
  useRef,
  useState,
} from "react";
import type { ShortFields } from "@/shared/ai/actions";

// The zen writer is one full-window layer over whichever view opened it. A
// view opens a session on its journal text with the operations that write
// back to its day; the writer and the root screen read and end it here.

type TextSetter = (text: string) => void;

export interface FieldSetters {
  gratitude: TextSetter;
  memory: TextSetter;
  accomplishments: TextSetter;
}

/** What a view hands the zen writer: its journal text and how to write back. */
export interface ZenSource {
  text: string;
  /** The day whose journal this is; absent for a writer no day opened. */
  day?: string;
  /** Takes the writer's text back, on each change and on leaving. */
  setText: TextSetter;
  /** Stores the day with this journal text. */
  save?: (text: string) => Promise<void>;
  /** Lets the writer's autofill set the day's other fields. */
  fieldSetters?: FieldSetters;
  /** Lets the writer read those fields, to undo an autofill. */
  fieldGetters?: () => ShortFields;
}

export interface ZenSession {
  /** The source of the open writer; null while it is closed. */
  source: ZenSource | null;
  /** The writer's text. */
  text: string;
  fontSize: number;
  open: (source: ZenSource) => void;
  /** Hands the text back to the source and closes the writer. */
  close: () => void;
  setText: (text: string) => void;
  /**
   * Shows the journal of `day` as the program now holds it (after a sync
   * brought other devices' changes), if the writer is open on that day.
   */
  refreshDay: (day: string, text: string) => void;
  setFontSize: (size: number) => void;
  /** The writer's text area while it is open. */
  textArea: RefObject<HTMLTextAreaElement | null>;
  /** Puts the focus back into the writer, if it is open. */
  focusWriter: () => void;
}

const ZenSessionContext = createContext<ZenSession | null>(null);

interface ZenState {
  source: ZenSource | null;
  text: string;
  fontSize: number;
}

export function ZenSessionProvider({ children }: { children: ReactNode }) {
  // Key handlers read the session between renders (a key press right after
  // typing), so a ref holds the latest next to the drawn state.
  const [state, setState] = useState<ZenState>({
    source: null,
    text: "",
    fontSize: 18,
  });
  const latest = useRef(state);
  const textArea = useRef<HTMLTextAreaElement | null>(null);

  const update = useCallback((change: Partial<ZenState>) => {
    latest.current = { ...latest.current, ...change };
    setState(latest.current);
  }, []);

  const open = useCallback(
    (source: ZenSource) => update({ source, text: source.text }),
    [update],
  );
  const close = useCallback(() => {
    const { source, text } = latest.current;
    source?.setText(text);
    update({ source: null, text: "" });
  }, [update]);
  const setText = useCallback((text: string) => update({ text }), [update]);
  const refreshDay = useCallback(
    (day: string, text: string) => {
      const { source, text: shown } = latest.current;
      if (source?.day === day && shown !== text) update({ text });
    },
    [update],
  );
  const setFontSize = useCallback(
    (fontSize: number) => update({ fontSize }),
    [update],
  );
  const focusWriter = useCallback(() => textArea.current?.focus(), []);

  const value = useMemo<ZenSession>(
    () => ({
      ...state,
      open,
      close,
      setText,
      refreshDay,
      setFontSize,
      textArea,
      focusWriter,
    }),
    [state, open, close, setText, refreshDay, setFontSize, focusWriter],
  );
  return (
    <ZenSessionContext.Provider value={value}>
      {children}
    </ZenSessionContext.Provider>
  );
}

export function useZenSession(): ZenSession {
  const session = useContext(ZenSessionContext);
  if (!session) {
    throw new Error("useZenSession must be used within a ZenSessionProvider");
  }
  return session;
}
