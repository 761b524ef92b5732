/**
 * Turns the journal's own marks into markup: "::text::" on one line becomes a
 * highlighted span, and a line holding only an em dash becomes a rule.
 */
export function applyHighlightMarks(text: string): string {
  return text.replace(/::(.*?)::/g, "<mark>$1</mark>").replace(/^—$/gm, "---");
}
