import {
  type ReactNode,
  createContext,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { checkAuthConfigured } from "@/lib/commands";
import {
  type AuthAnswer,
  earlyAuthAnswer,
  takeEarlyAuthCheck,
} from "./earlyAuthCheck";

export interface AuthContextValue {
  isUnlocked: boolean;
  /** null until the check at start has answered. */
  isAuthConfigured: boolean | null;
  isLoading: boolean;
  unlock: () => void;
}

const AuthContext = createContext<AuthContextValue | null>(null);

interface AuthState {
  isUnlocked: boolean;
  isAuthConfigured: boolean | null;
  isLoading: boolean;
}

const LOADING: AuthState = {
  isUnlocked: false,
  isAuthConfigured: null,
  isLoading: true,
};

function stateOf(answer: AuthAnswer): AuthState {
  if ("error" in answer) {
    return { isAuthConfigured: false, isUnlocked: true, isLoading: false };
  }
  return {
    isAuthConfigured: answer.configured,
    isUnlocked: !answer.configured,
    isLoading: false,
  };
}

function reportFailure(answer: AuthAnswer): void {
  if ("error" in answer) {
    console.error("Failed to check auth configuration:", answer.error);
  }
}

/**
 * Decides once per page load whether the journal is locked: it is while a
 * lock key exists, until `unlock`. Without a key, or when the check fails,
 * the journal is open. The check the page sent at its start is used when
 * there is one; its answer, when already here, decides the first render.
 */
export function AuthProvider({ children }: { children: ReactNode }) {
  const [atStart] = useState(earlyAuthAnswer);
  const [state, setState] = useState<AuthState>(() =>
    atStart ? stateOf(atStart) : LOADING,
  );
  const checked = useRef(false);

  useEffect(() => {
    if (checked.current) return;
    checked.current = true;
    const early = takeEarlyAuthCheck();
    if (atStart) {
      reportFailure(atStart);
      return;
    }
    (early ?? checkAuthConfigured()).then(
      (configured) => setState(stateOf({ configured })),
      (error: unknown) => {
        reportFailure({ error });
        setState(stateOf({ error }));
      },
    );
  }, [atStart]);

  const value = useMemo<AuthContextValue>(
    () => ({
      ...state,
      unlock: () => setState((s) => ({ ...s, isUnlocked: true })),
    }),
    [state],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error("useAuth must be used within an AuthProvider");
  return value;
}
