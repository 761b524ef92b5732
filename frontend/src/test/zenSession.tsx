import { type ReactElement, useEffect } from "react";
import {
  type ZenSession,
  ZenSessionProvider,
  useZenSession,
} from "@/shared/zen/ZenSession";

function Probe({ onSession }: { onSession: (session: ZenSession) => void }) {
  const session = useZenSession();
  useEffect(() => {
    onSession(session);
  });
  return null;
}

/** `ui` inside a zen session, and a way to read that session as last drawn. */
export function withZenSession(ui: ReactElement) {
  let latest: ZenSession | undefined;
  const element = (
    <ZenSessionProvider>
      {ui}
      <Probe onSession={(session) => (latest = session)} />
    </ZenSessionProvider>
  );
  return { element, session: () => latest! };
}
