import { AuthProvider } from "@/shared/auth/AuthProvider";
import { SettingsProvider } from "@/shared/settings/SettingsProvider";
import { SyncProvider } from "@/shared/sync/SyncProvider";
import { ThemeProvider } from "@/shared/theme/ThemeProvider";
import { ZenSessionProvider } from "@/shared/zen/ZenSession";
import { useLayoutEffect } from "react";
import App from "./App";

/** The page's whole tree, outermost first. */
export function Root() {
  useLayoutEffect(() => {
    performance.mark("first-render");
    // The second frame starts once the first one is on screen.
    requestAnimationFrame(() =>
      requestAnimationFrame(() => performance.mark("first-frame-shown")),
    );
  }, []);

  return (
    <ThemeProvider defaultTheme="system" storageKey="journaling-app-theme">
      <SettingsProvider>
        <SyncProvider>
          <AuthProvider>
            <ZenSessionProvider>
              <App />
            </ZenSessionProvider>
          </AuthProvider>
        </SyncProvider>
      </SettingsProvider>
    </ThemeProvider>
  );
}
