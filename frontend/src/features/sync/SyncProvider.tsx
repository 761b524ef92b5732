import type { ReactNode } from "react";

/** Where the sync service sits in the page's tree; it hands its children through. */
export function SyncProvider({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
