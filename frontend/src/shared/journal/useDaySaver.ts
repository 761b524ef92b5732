import { useEffect, useRef, useState } from "react";
import { onJournalImport } from "@/lib/journalImports";
import { DaySaver, type DaySaverOptions, registerDaySaver } from "./daySaver";

/**
 * A `DaySaver` for the lifetime of a component: it always uses the latest
 * callbacks, and when the component goes away every pending change is
 * written at once. While mounted, quitting writes its pending changes too,
 * and after each sync that imported other devices' changes the days
 * `shownDays` names (and those with unsaved changes) are read again and
 * taken in (`onRefreshed` hears of the ones that changed).
 */
export function useDaySaver(
  options: DaySaverOptions & { shownDays?: () => string[] },
): DaySaver {
  const [saver] = useState(() => new DaySaver(options));
  const shownDays = useRef(options.shownDays);

  useEffect(() => {
    saver.setOptions(options);
    shownDays.current = options.shownDays;
  });

  useEffect(() => {
    const unregister = registerDaySaver(saver);
    const unlisten = onJournalImport(
      () => void saver.refreshAfterImport(shownDays.current?.() ?? []),
    );
    return () => {
      unlisten();
      unregister();
      saver.leave();
    };
  }, [saver]);

  return saver;
}
