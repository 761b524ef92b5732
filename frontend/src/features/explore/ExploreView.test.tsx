import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Toaster } from "@/components/ui/toaster";
import type { DailyEntry } from "@/lib/records";
import { installFakeBridge, ok } from "@/test/fakeBridge";
import { ExploreView } from "./ExploreView";

const record = (
  date: string,
  fields: Partial<DailyEntry> = {},
): { entry: DailyEntry; progress: []; todos: [] } => ({
  entry: {
    id: `id-${date}`,
    userId: "00000000-0000-0000-0000-000000000001",
    date,
    gratitudes: null,
    memory: null,
    accomplishments: null,
    journal: null,
    createdAt: "2025-01-01T00:00:00+00:00",
    updatedAt: "2025-01-01T00:00:00+00:00",
    deletedAt: null,
    ...fields,
  },
  progress: [],
  todos: [],
});

// "Now" is 15 March 2025, afternoon; the journal is read latest day first.
const JOURNAL = [
  record("2025-03-15", {
    journal: "Walked the dog by the river",
    accomplishments: '["Filed taxes","Ran 5k"]',
  }),
  record("2025-03-10", { gratitudes: '["Tea","Friends"]', memory: "Snow" }),
  // An unreadable list shows as empty; the rest of the day and journal stay.
  record("2025-01-20", { journal: "River walk again", gratitudes: "[oops" }),
  record("2024-06-01", { memory: "Beach day with the dog" }),
];

function renderView(onOpenSearch = vi.fn()) {
  render(
    <>
      <ExploreView onOpenSearch={onOpenSearch} />
      <Toaster />
    </>,
  );
  return onOpenSearch;
}

const cards = () => screen.queryAllByTestId("entry-card");
const cardDates = () =>
  cards().map((c) => within(c).getByRole("heading", { level: 3 }).textContent);
const statOf = (label: string) =>
  screen.getByText(label, { selector: "span.text-xs" }).previousElementSibling
    ?.textContent;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2025, 2, 15, 15, 0));
});
afterEach(() => {
  vi.useRealTimers();
});

describe("ExploreView", () => {
  it("loads the journal and shows statistics, cloud and cards", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    // A day without an entry (only todos) is no entry of the view.
    const todosOnly = { entry: null, progress: [], todos: [] };
    installFakeBridge({
      entries_get_all_for_search: ok([...JOURNAL, todosOnly]),
    });
    renderView();
    expect(screen.getByText("Loading your journey...")).toBeVisible();
    await screen.findByText("Explore Your Journey");
    expect(statOf("Total Entries")).toBe("4");
    expect(statOf("Gratitudes")).toBe("2");
    expect(statOf("Memories")).toBe("2");
    expect(statOf("Achievements")).toBe("2");
    // (6 + 3) / 2 journals = 4.5, halves up.
    expect(statOf("Avg. Words")).toBe("5");
    expect(
      screen.getByText("Most frequent words from 4 entries"),
    ).toBeVisible();
    expect(cardDates()).toEqual([
      "Sat, Mar 15, 2025",
      "Mon, Mar 10, 2025",
      "Mon, Jan 20, 2025",
      "Sat, Jun 1, 2024",
    ]);
    expect(within(cards()[0]).getByText("Today")).toBeVisible();
    expect(within(cards()[1]).getByText("5 days ago")).toBeVisible();
    expect(within(cards()[3]).getByText("9 months ago")).toBeVisible();
    expect(within(cards()[2]).getByText("River walk again")).toBeVisible();
    expect(within(cards()[2]).queryByText("Gratitude")).toBeNull();
    expect(warn).toHaveBeenCalledOnce();
    expect(screen.getByText("4 entries")).toBeVisible();
    expect(
      screen.getByRole("button", { name: "Copy 4 Entries" }),
    ).toBeVisible();
    warn.mockRestore();
  });

  it("filters by period, content and text, and clears all but the sort", async () => {
    installFakeBridge({ entries_get_all_for_search: ok(JOURNAL) });
    const user = userEvent.setup();
    renderView();
    await screen.findByText("Explore Your Journey");
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();

    await user.click(screen.getByRole("button", { name: "Week" }));
    expect(cardDates()).toEqual(["Sat, Mar 15, 2025", "Mon, Mar 10, 2025"]);
    await user.click(screen.getByRole("button", { name: /Journal/ }));
    expect(screen.getByText("1 entry · Last Week · journal")).toBeVisible();
    expect(screen.getByRole("button", { name: "Copy 1 Entry" })).toBeVisible();

    await user.click(screen.getByRole("button", { name: "📅 Newest" }));
    expect(screen.getByRole("button", { name: "🔄 Oldest" })).toBeVisible();
    await user.click(screen.getByRole("button", { name: "Clear" }));
    expect(cardDates()).toHaveLength(4);
    expect(cardDates()[0]).toBe("Sat, Jun 1, 2024");
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();

    await user.type(
      screen.getByPlaceholderText("🔍 Search your journal entries..."),
      "RIVER",
    );
    expect(cardDates()).toEqual(["Mon, Jan 20, 2025", "Sat, Mar 15, 2025"]);
    await user.click(screen.getByRole("button", { name: /Achievements/ }));
    expect(cardDates()).toEqual(["Sat, Mar 15, 2025"]);
    await user.click(screen.getByRole("button", { name: /Memory/ }));
    expect(screen.getByText("No entries found")).toBeVisible();
    expect(
      screen.getByText("Try adjusting your search or filter criteria."),
    ).toBeVisible();
    expect(screen.queryByRole("button", { name: /^Copy/ })).toBeNull();
  });

  it("copies journals and accomplishments of the shown entries", async () => {
    installFakeBridge({ entries_get_all_for_search: ok(JOURNAL) });
    const user = userEvent.setup();
    const writeText = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", {
      value: { writeText },
      configurable: true,
    });
    renderView();
    await screen.findByText("Explore Your Journey");
    await user.click(screen.getByRole("button", { name: "Week" }));
    await user.click(screen.getByRole("button", { name: "Copy 2 Entries" }));
    expect(writeText).toHaveBeenCalledWith(
      [
        "=== Sat, Mar 15, 2025 ===",
        "",
        "Journal:",
        "Walked the dog by the river",
        "",
        "Accomplishments:",
        "• Filed taxes",
        "• Ran 5k",
      ].join("\n"),
    );
    expect(await screen.findByText("Copied to clipboard!")).toBeVisible();
    expect(
      screen.getByText(
        "1 entries with journal content and accomplishments copied",
      ),
    ).toBeVisible();

    await user.click(screen.getByRole("button", { name: /Gratitude/ }));
    await user.click(screen.getByRole("button", { name: "Copy 1 Entry" }));
    expect(await screen.findByText("Nothing to copy")).toBeVisible();
    expect(writeText).toHaveBeenCalledOnce();

    writeText.mockRejectedValueOnce(new Error("denied"));
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await user.click(screen.getByRole("button", { name: "Clear" }));
    await user.click(screen.getByRole("button", { name: "Copy 4 Entries" }));
    expect(await screen.findByText("Copy failed")).toBeVisible();
    expect(error.mock.calls[0][0]).toBe("Failed to copy to clipboard:");
    error.mockRestore();
  });

  it("opens the search with a word of the cloud", async () => {
    installFakeBridge({
      entries_get_all_for_search: ok([
        record("2025-03-15", { journal: "heron heron pond" }),
      ]),
    });
    const onOpenSearch = renderView();
    await screen.findByText("Most frequent words from 1 entry");
    const heron = screen.getByTitle(
      '"heron" appears 2 times • Click to search',
    );
    expect(heron).toHaveStyle({ fontSize: "42px", fontWeight: "800" });
    expect(
      screen.getByTitle('"pond" appears 1 time • Click to search'),
    ).toHaveStyle({ fontSize: "14px", opacity: "0.4" });
    await userEvent.click(heron);
    expect(onOpenSearch).toHaveBeenCalledWith("heron");
  });

  it("shows the empty states", async () => {
    installFakeBridge({
      entries_get_all_for_search: ok([
        record("2025-03-15", { journal: "the and was" }),
      ]),
    });
    renderView();
    await screen.findByText("No words to display");
    expect(cards()).toHaveLength(1);
    expect(statOf("Avg. Words")).toBe("3");
  });

  it("draws every card of a shorter journal at once, a long one a batch at a time", async () => {
    // A window that never reports the end of the list coming into view.
    vi.stubGlobal(
      "IntersectionObserver",
      class {
        observe() {}
        disconnect() {}
      },
    );
    const journal = (days: number) =>
      Array.from({ length: days }, (_, i) =>
        record("2024-01-01", { id: `d${i}`, journal: `day ${i}` }),
      );
    // A hundred cards take more than the default second to draw on a busy
    // machine; the wait ends as soon as the view is there.
    const drawn = () =>
      screen.findByText("Explore Your Journey", {}, { timeout: 15_000 });
    try {
      installFakeBridge({ entries_get_all_for_search: ok(journal(100)) });
      const { unmount } = render(<ExploreView onOpenSearch={vi.fn()} />);
      await drawn();
      expect(cards()).toHaveLength(100);
      unmount();

      installFakeBridge({ entries_get_all_for_search: ok(journal(101)) });
      render(<ExploreView onOpenSearch={vi.fn()} />);
      await drawn();
      expect(cards()).toHaveLength(3);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("reports a failed load and shows no entries", async () => {
    installFakeBridge({
      entries_get_all_for_search: () => ({
        success: false,
        error: "disk I/O error",
        code: "INTERNAL_ERROR",
      }),
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    renderView();
    expect(await screen.findByText("No entries yet")).toBeVisible();
    expect(
      screen.getByText("Failed to load your journal entries"),
    ).toBeVisible();
    expect(error.mock.calls[0][0]).toBe("Failed to load entries:");
    error.mockRestore();
  });
});
