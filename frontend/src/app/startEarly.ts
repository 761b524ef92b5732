// Imported first by main.tsx, so that this runs before the rest of the page's
// modules are evaluated: the calls the first screen waits for go out now.
import { startEarlyAuthCheck } from "@/shared/auth/earlyAuthCheck";

performance.mark("script-start");
startEarlyAuthCheck();
