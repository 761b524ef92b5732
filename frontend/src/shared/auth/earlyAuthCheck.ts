import { checkAuthConfigured } from "@/lib/commands";

// Whether the journal is locked decides the first screen, so the page asks as
// soon as its script starts, while React and the views are still being set
// up; the first AuthProvider takes the answer.

export type AuthAnswer = { configured: boolean } | { error: unknown };

let pending: Promise<boolean> | null = null;
let answer: AuthAnswer | null = null;

/** Sends the lock check now. */
export function startEarlyAuthCheck(): void {
  if (pending) return;
  const check = checkAuthConfigured();
  pending = check;
  check.then(
    (configured) => {
      if (pending === check) answer = { configured };
    },
    (error: unknown) => {
      if (pending === check) answer = { error };
    },
  );
}

/** The early check's answer if it has come and was not taken yet. */
export function earlyAuthAnswer(): AuthAnswer | null {
  return answer;
}

/** The early check, once; null when none was started or it was taken. */
export function takeEarlyAuthCheck(): Promise<boolean> | null {
  const check = pending;
  pending = null;
  answer = null;
  return check;
}
