import { useEffect, useState } from "react";

/** `value` once it has stayed the same for `delay` ms; "" until then. */
export function useDebounced(value: string, delay: number): string {
  const [debounced, setDebounced] = useState("");
  useEffect(() => {
    const timer = setTimeout(() => setDebounced(value), delay);
    return () => clearTimeout(timer);
  }, [value, delay]);
  return debounced;
}
