import { invoke } from "@/lib/commands";

const EXTERNAL = /^(https?:\/\/|mailto:)/i;

/** Whether a link may leave the app: only absolute web and mail addresses. */
function isExternalLink(href: string | undefined): href is string {
  return !!href && EXTERNAL.test(href.trim());
}

/**
 * Hands an external link to the system's default application. Anything else
 * is ignored: the app window itself never navigates away from the journal.
 */
export async function openExternalLink(href: string | undefined) {
  if (!isExternalLink(href)) return;
  try {
    const answer = await invoke("open_url", { url: href.trim() });
    if (answer?.success === false) {
      console.error("[markdown] Failed to open link:", answer.error);
    }
  } catch (error) {
    console.error("[markdown] Failed to open link:", error);
  }
}
