import { useEffect, useRef } from "react";
import { listen } from "./bridge";

/**
 * Subscribes `handler` to a back-end event and returns a function that ends
 * the subscription. The handler stops hearing events at once when ended,
 * even while the shell has not yet confirmed the subscription: a component
 * mounted twice in a row must not answer one event twice. Failures go to the
 * console under `label`.
 */
export function subscribeEvent<T>(
  name: string,
  handler: (payload: T) => void,
  label: string,
): () => void {
  let active = true;
  const subscribed = listen<T>(name, (payload) => {
    if (active) handler(payload);
  });
  subscribed.catch((error: unknown) => {
    console.error(`[${label}] Failed to listen to "${name}":`, error);
  });
  return () => {
    active = false;
    // Ends once the subscribing has completed.
    subscribed.then(
      (unlisten) => {
        try {
          unlisten();
        } catch (error) {
          console.error(`[${label}] Failed to stop listening:`, error);
        }
      },
      () => {},
    );
  };
}

/**
 * Keeps one subscription to a back-end event while `enabled` and the
 * component lives; the latest `handler` answers each event.
 */
export function useBackendEvent<T>(
  name: string,
  handler: (payload: T) => void,
  label: string,
  enabled = true,
): void {
  const latest = useRef(handler);
  useEffect(() => {
    latest.current = handler;
  });
  useEffect(() => {
    if (!enabled) return;
    return subscribeEvent<T>(name, (payload) => latest.current(payload), label);
  }, [name, label, enabled]);
}
