/** The message of a thrown error object, or `fallback` for any other thrown value. */
export function errorMessage(
  error: unknown,
  fallback = "Unknown error",
): string {
  return error instanceof Error ? error.message : fallback;
}
