import { type ClassValue, clsx } from "clsx";
import { twMerge } from "tailwind-merge";

/** Joins class names, dropping empty ones; a later utility overrides an earlier one of its kind. */
export function joinClassNames(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}
