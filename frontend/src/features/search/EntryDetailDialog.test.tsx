import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { JournalEntry } from "@/lib/records";
import { EntryDetailDialog } from "./EntryDetailDialog";

const ENTRY: JournalEntry = {
  id: "e1",
  date: "2025-03-01",
  gratitudes: ["Tea (green)"],
  memory: "Saw a heron (grey)",
  accomplishments: ["Fixed (most of) the bike"],
  journal: "**Rode** far (again).\nThen home.",
};

const sectionTitles = () =>
  screen.queryAllByRole("heading", { level: 3 }).map((h) => h.textContent);

describe("EntryDetailDialog", () => {
  it("renders nothing without an entry", () => {
    const { baseElement } = render(
      <EntryDetailDialog open onOpenChange={() => {}} entry={null} />,
    );
    expect(baseElement.textContent).toBe("");
  });

  it("shows the whole day with every match of the query marked literally", () => {
    render(
      <EntryDetailDialog
        open
        onOpenChange={() => {}}
        entry={ENTRY}
        searchQuery="("
        matchedContent={{ type: "memory", text: "Saw a heron (grey)" }}
      />,
    );
    expect(
      screen.getByRole("heading", { name: "Saturday, March 1, 2025" }),
    ).toBeVisible();
    expect(screen.getByText('Search results for "("')).toBeVisible();
    expect(screen.getByText("Found in memory")).toBeVisible();
    expect(sectionTitles()).toEqual([
      "Journal",
      "Gratitude",
      "Memory",
      "Accomplishments",
    ]);
    // One "(" in each of the four texts, and the memory's also in the found box.
    const marks = document.querySelectorAll("mark");
    expect([...marks].map((m) => m.textContent)).toEqual(Array(5).fill("("));
    // With a query the journal is plain flowing text, not rendered markdown.
    expect(screen.getByText(/\*\*Rode\*\* far/)).toBeVisible();
  });

  it("shows only the sections that have content", () => {
    render(
      <EntryDetailDialog
        open
        onOpenChange={() => {}}
        entry={{
          ...ENTRY,
          journal: "  ",
          memory: "",
          accomplishments: [],
        }}
        searchQuery="tea"
        matchedContent={{ type: "gratitude", text: "Tea (green)" }}
      />,
    );
    expect(screen.getByText("Found in gratitude")).toBeVisible();
    expect(sectionTitles()).toEqual(["Gratitude"]);
  });

  it("says there is no content for an empty day, even with a match given", () => {
    render(
      <EntryDetailDialog
        open
        onOpenChange={() => {}}
        entry={{
          ...ENTRY,
          gratitudes: [],
          memory: " ",
          accomplishments: [],
          journal: null,
        }}
        searchQuery="x"
        matchedContent={{ type: "journal", text: "x" }}
      />,
    );
    expect(screen.getByText("No content found for this day")).toBeVisible();
    expect(screen.queryByText(/Found in/)).toBeNull();
  });

  it("renders the journal as markdown without a query", () => {
    render(<EntryDetailDialog open onOpenChange={() => {}} entry={ENTRY} />);
    expect(screen.getByText("Rode").tagName).toBe("STRONG");
    expect(screen.queryByText(/Search results for/)).toBeNull();
    expect(document.querySelector("mark")).toBeNull();
  });

  it("hands the day to the editor and closes", async () => {
    const onEditEntry = vi.fn();
    const onOpenChange = vi.fn();
    render(
      <EntryDetailDialog
        open
        onOpenChange={onOpenChange}
        entry={ENTRY}
        onEditEntry={onEditEntry}
      />,
    );
    await userEvent.click(screen.getByRole("button", { name: "Edit entry" }));
    expect(onEditEntry).toHaveBeenCalledWith("2025-03-01");
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });
});
