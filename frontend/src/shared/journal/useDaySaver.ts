import { useEffect, useState } from "react";
import { DaySaver, type DaySaverOptions, registerDaySaver } from "./daySaver";

/**
 * A `DaySaver` for the lifetime of a component: it always uses the latest
 * callbacks, and when the component goes away every pending change is
 * written at once. While mounted, quitting writes its pending changes too.
 */
export function useDaySaver(options: DaySaverOptions): DaySaver {
  const [saver] = useState(() => new DaySaver(options));

  useEffect(() => {
    saver.setOptions(options);
  });

  useEffect(() => {
    const unregister = registerDaySaver(saver);
    return () => {
      unregister();
      saver.leave();
    };
  }, [saver]);

  return saver;
}
