import { type ReactNode, useSyncExternalStore } from "react";

const TOAST_LIMIT = 1;
export const TOAST_REMOVE_DELAY = 5000;

export type ToastVariant = "default" | "destructive" | "success";

export interface ToastRecord {
  id: string;
  title?: ReactNode;
  description?: ReactNode;
  variant?: ToastVariant;
  action?: ReactNode;
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

export type ToastProps = Omit<ToastRecord, "id" | "open" | "onOpenChange">;

interface ToastState {
  toasts: ToastRecord[];
}

type Action =
  | { type: "ADD_TOAST"; toast: ToastRecord }
  | { type: "UPDATE_TOAST"; toast: Partial<ToastRecord> & { id: string } }
  | { type: "DISMISS_TOAST"; toastId?: string }
  | { type: "REMOVE_TOAST"; toastId?: string };

let counter = 0;

function nextId(): string {
  counter = (counter + 1) % Number.MAX_SAFE_INTEGER;
  return String(counter);
}

const removalTimers = new Map<string, ReturnType<typeof setTimeout>>();

function queueRemoval(toastId: string): void {
  if (removalTimers.has(toastId)) return;
  removalTimers.set(
    toastId,
    setTimeout(() => {
      removalTimers.delete(toastId);
      dispatch({ type: "REMOVE_TOAST", toastId });
    }, TOAST_REMOVE_DELAY),
  );
}

function reduce(state: ToastState, action: Action): ToastState {
  switch (action.type) {
    case "ADD_TOAST":
      return { toasts: [action.toast, ...state.toasts].slice(0, TOAST_LIMIT) };
    case "UPDATE_TOAST":
      return {
        toasts: state.toasts.map((t) =>
          t.id === action.toast.id ? { ...t, ...action.toast } : t,
        ),
      };
    case "DISMISS_TOAST": {
      const { toastId } = action;
      if (toastId) queueRemoval(toastId);
      else state.toasts.forEach((t) => queueRemoval(t.id));
      return {
        toasts: state.toasts.map((t) =>
          toastId === undefined || t.id === toastId ? { ...t, open: false } : t,
        ),
      };
    }
    case "REMOVE_TOAST":
      return {
        toasts:
          action.toastId === undefined
            ? []
            : state.toasts.filter((t) => t.id !== action.toastId),
      };
  }
}

const subscribers: Array<(state: ToastState) => void> = [];
let memoryState: ToastState = { toasts: [] };

function subscribe(subscriber: () => void): () => void {
  subscribers.push(subscriber);
  return () => {
    const index = subscribers.indexOf(subscriber);
    if (index > -1) subscribers.splice(index, 1);
  };
}

function dispatch(action: Action): void {
  memoryState = reduce(memoryState, action);
  for (const subscriber of [...subscribers]) subscriber(memoryState);
}

/** Shows a toast; a new toast replaces the one on screen. */
export function toast(props: ToastProps) {
  const id = nextId();
  const dismiss = () => dispatch({ type: "DISMISS_TOAST", toastId: id });
  const update = (fields: Partial<ToastProps>) =>
    dispatch({ type: "UPDATE_TOAST", toast: { ...fields, id } });
  dispatch({
    type: "ADD_TOAST",
    toast: {
      ...props,
      id,
      open: true,
      onOpenChange: (open) => {
        if (!open) dismiss();
      },
    },
  });
  return { id, dismiss, update };
}

export function useToast() {
  const state = useSyncExternalStore(subscribe, () => memoryState);
  return {
    ...state,
    toast,
    dismiss: (toastId?: string) => dispatch({ type: "DISMISS_TOAST", toastId }),
  };
}
