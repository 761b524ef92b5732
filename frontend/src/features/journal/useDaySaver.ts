import { useEffect, useState } from "react";
import { DaySaver, type DaySaverOptions } from "./daySaver";

/**
 * A `DaySaver` for the lifetime of a component: it always uses the latest
 * callbacks, and when the component goes away every pending change is
 * written at once.
 */
export function useDaySaver(options: DaySaverOptions): DaySaver {
  const [saver] = useState(() => new DaySaver(options));

  useEffect(() => {
    saver.setOptions(options);
  });

  useEffect(() => () => saver.leave(), [saver]);

  return saver;
}
