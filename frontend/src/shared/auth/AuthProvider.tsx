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

/**
 * Decides once per page load whether the journal is locked: it is while a
 * lock key exists, until `unlock`. Without a key, or when the check fails,
 * the journal is open.
 */
export function AuthProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<AuthState>({
    isUnlocked: false,
    isAuthConfigured: null,
    isLoading: true,
  });
  const checked = useRef(false);

  useEffect(() => {
    if (checked.current) return;
    checked.current = true;
    checkAuthConfigured().then(
      (configured) =>
        setState({
          isAuthConfigured: configured,
          isUnlocked: !configured,
          isLoading: false,
        }),
      (error: unknown) => {
        console.error("Failed to check auth configuration:", error);
        setState({
          isAuthConfigured: false,
          isUnlocked: true,
          isLoading: false,
        });
      },
    );
  }, []);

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
