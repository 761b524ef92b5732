// Other devices' changes applied by a sync pass. Views that show a day listen
// and take in what changed, keeping the user's unsaved typing on top.

type ImportListener = () => void;

const listeners = new Set<ImportListener>();

/** Tells every listener that a sync pass has changed the journal. */
export function announceJournalImport(): void {
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      console.error("[JournalImport] A listener failed:", error);
    }
  }
}

/** Calls `listener` after each import that changed the journal; gives the function that stops it. */
export function onJournalImport(listener: ImportListener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}
