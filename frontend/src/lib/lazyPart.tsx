import { type ComponentType, type ReactNode, useEffect, useState } from "react";

// What the first screen does not show comes as a chunk of its own, fetched
// when it is first wanted: the page's script then loads, runs and holds only
// the first screen's code. Unlike React.lazy nothing suspends: until its chunk
// has come a part draws its fallback (nothing by default), and once it has
// come it draws at once, also on a later mount.

export type LazyPartProps<P> = P & {
  /** Whether the part is wanted now; a part never wanted is never fetched. */
  when?: boolean;
};

export interface LazyPart<P> {
  (props: LazyPartProps<P>): ReactNode;
  /** Fetches the part once; null (and a later call tries again) on failure. */
  load(): Promise<ComponentType<P> | null>;
}

const parts: LazyPart<never>[] = [];

/**
 * A component drawn by the one `load` resolves to. It draws `fallback` until
 * then, and starts the fetch when mounted with `when` unset or true; once
 * drawn it stays mounted when `when` turns false, so a closing dialog still
 * animates and keeps its state.
 */
export function lazyPart<P extends object>(
  name: string,
  load: () => Promise<ComponentType<P>>,
  fallback: (props: P) => ReactNode = () => null,
): LazyPart<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P> | null> | null = null;
  const fetchPart = () =>
    (loading ??= load().then(
      (component) => (loaded = component),
      (error: unknown) => {
        console.error(`Failed to load ${name}:`, error);
        loading = null;
        return null;
      },
    ));

  function Part({ when = true, ...rest }: LazyPartProps<P>) {
    const props = rest as P;
    const [Loaded, setLoaded] = useState(() => loaded);
    useEffect(() => {
      if (Loaded || !when) return;
      let mounted = true;
      void fetchPart().then((component) => {
        if (mounted && component) setLoaded(() => component);
      });
      return () => {
        mounted = false;
      };
    }, [Loaded, when]);
    return Loaded ? <Loaded {...props} /> : fallback(props);
  }
  Part.displayName = `LazyPart(${name})`;
  const part = Object.assign(Part, { load: fetchPart });
  parts.push(part as unknown as LazyPart<never>);
  return part;
}

/** Fetches every part defined so far (tests draw them at once, as the page does once fetched). */
export async function loadAllParts(): Promise<void> {
  await Promise.all(parts.map((part) => part.load()));
}
