import {
  act,
  fireEvent,
  render,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Toaster } from "@/components/ui/toaster";
import { toDateKey } from "@/lib/dates";
import type { TodoItem } from "@/lib/records";
import { installFakeBridge, ok } from "@/test/fakeBridge";
import { SearchModal } from "./SearchModal";
import type { MonthEntries } from "./searchLogic";
import type { SearchResult } from "./searchResult";

const DATA: MonthEntries = {
  "2025-03-01": {
    entry: {
      id: "e1",
      date: "2025-03-01",
      gratitudes: '["Sunny walk","Tea"]',
      memory: null,
      accomplishments: null,
      journal: "Walked far. Then rested (a lot).",
    },
    progress: [],
  },
  "2025-02-01": {
    entry: {
      id: "e0",
      date: "2025-02-01",
      gratitudes: null,
      memory: "A walk in the snow",
      accomplishments: null,
      journal: null,
    },
    progress: [],
  },
};

function Harness(props: {
  onSelectResult?: (result: SearchResult, query: string) => void;
  onTodoCreated?: (todo: TodoItem) => void;
  initialQuery?: string;
  monthEntries?: MonthEntries;
}) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <button onClick={() => setOpen(true)}>reopen</button>
      <span data-testid="state">{open ? "open" : "closed"}</span>
      <SearchModal
        open={open}
        onOpenChange={setOpen}
        monthEntries={props.monthEntries ?? DATA}
        goals={[]}
        onSelectResult={props.onSelectResult ?? (() => {})}
        onTodoCreated={props.onTodoCreated ?? (() => {})}
        initialQuery={props.initialQuery}
      />
      <Toaster />
    </>
  );
}

const rows = () => screen.queryAllByRole("option");
const isOpen = () => screen.getByTestId("state").textContent === "open";

afterEach(() => {
  vi.useRealTimers();
});

describe("SearchModal searching", () => {
  it("shows the start texts for a blank query and focuses the field", () => {
    render(<Harness />);
    const input = screen.getByPlaceholderText("Search your journal entries...");
    expect(input).toHaveFocus();
    expect(
      screen.getByText("Start typing to search your journal..."),
    ).toBeVisible();
    expect(
      screen.getByText("Use ↑↓ to navigate, Enter to select, Esc to close"),
    ).toBeVisible();
  });

  it("searches 150 ms after the last keystroke, not at every letter", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    render(<Harness />);
    const input = screen.getByRole("textbox");
    for (const typed of ["w", "wa", "wal", "walk"]) {
      fireEvent.change(input, { target: { value: typed } });
      act(() => void vi.advanceTimersByTime(100));
    }
    expect(rows()).toHaveLength(0);
    expect(screen.getByText('No results found for "walk"')).toBeVisible();
    act(() => void vi.advanceTimersByTime(49));
    expect(rows()).toHaveLength(0);
    act(() => void vi.advanceTimersByTime(1));
    // Later day first; within a day, gratitudes before the journal.
    expect(rows().map((r) => r.getAttribute("data-search-item"))).toEqual([
      "0",
      "1",
      "2",
    ]);
    expect(rows()[0]).toHaveTextContent("Sunny walk");
    expect(rows()[0]).toHaveTextContent(
      /^Gratitude2025-03-01Gratitude • Sat, Mar 1, 2025Sunny walk$/,
    );
    expect(rows()[1]).toHaveTextContent("Walked far.");
    expect(rows()[2]).toHaveTextContent("A walk in the snow");
    expect(screen.getByText("3")).toBeVisible();
  });

  it("shows spaces only as a blank query with a count of 0", async () => {
    const user = userEvent.setup();
    render(<Harness />);
    await user.type(screen.getByRole("textbox"), "   ");
    await act(() => new Promise((r) => setTimeout(r, 200)));
    expect(
      screen.getByText("Start typing to search your journal..."),
    ).toBeVisible();
    expect(screen.getByText("0")).toBeVisible();
  });

  it("highlights a query with regular-expression characters literally", async () => {
    render(<Harness initialQuery="(a lot" />);
    await waitFor(() => expect(rows()).toHaveLength(1));
    const marks = within(rows()[0]).getAllByText("(a lot", {
      selector: "mark",
    });
    expect(marks).toHaveLength(1);
  });

  it("searches the journal read anew while open, and again after reopening", async () => {
    const user = userEvent.setup();
    const { rerender } = render(<Harness initialQuery="snow" />);
    await waitFor(() => expect(rows()).toHaveLength(1));
    const more: MonthEntries = {
      ...DATA,
      "2025-01-01": {
        entry: {
          id: "e-1",
          date: "2025-01-01",
          gratitudes: '["Snowball fight"]',
          memory: null,
          accomplishments: null,
          journal: null,
        },
        progress: [],
      },
    };
    rerender(<Harness initialQuery="snow" monthEntries={more} />);
    await waitFor(() => expect(rows()).toHaveLength(2));
    await user.keyboard("{Escape}");
    await user.click(screen.getByText("reopen"));
    await waitFor(() => expect(rows()).toHaveLength(2));
  });
});

describe("SearchModal keys", () => {
  it("wraps the selection with the arrows and opens the selected hit with Enter", async () => {
    const onSelectResult = vi.fn();
    const user = userEvent.setup();
    render(<Harness initialQuery="walk" onSelectResult={onSelectResult} />);
    await waitFor(() => expect(rows()).toHaveLength(3));
    const selected = () =>
      rows().findIndex((r) => r.getAttribute("aria-selected") === "true");
    expect(selected()).toBe(0);
    await user.keyboard("{ArrowUp}");
    expect(selected()).toBe(2);
    await user.keyboard("{ArrowDown}{ArrowDown}{ArrowDown}");
    expect(selected()).toBe(2);
    await user.keyboard("{ArrowDown}");
    expect(selected()).toBe(0);
    await user.keyboard("{ArrowDown}{Enter}");
    expect(onSelectResult).toHaveBeenCalledOnce();
    const [result, query] = onSelectResult.mock.calls[0];
    expect(query).toBe("walk");
    expect(result).toMatchObject({
      id: "e1-journal",
      type: "journal",
      date: "2025-03-01",
      title: "Journal • Sat, Mar 1, 2025",
      content: "Walked far. Then rested (a lot).",
      matchedText: "Walked far.",
    });
    expect(isOpen()).toBe(false);
  });

  it("does nothing on Enter without hits and closes on Escape", async () => {
    const onSelectResult = vi.fn();
    const user = userEvent.setup();
    render(<Harness initialQuery="zebra" onSelectResult={onSelectResult} />);
    await act(() => new Promise((r) => setTimeout(r, 200)));
    await user.keyboard("{Enter}");
    expect(onSelectResult).not.toHaveBeenCalled();
    expect(isOpen()).toBe(true);
    await user.keyboard("{Escape}");
    expect(isOpen()).toBe(false);
  });

  it("lists every hit of a longer list and scrolls the selected row into view", async () => {
    const many: MonthEntries = {};
    for (let day = 20; day >= 1; day--) {
      const date = `2025-01-${String(day).padStart(2, "0")}`;
      many[date] = {
        entry: {
          id: `d${day}`,
          date,
          gratitudes: null,
          memory: `walk ${day}`,
          accomplishments: null,
          journal: null,
        },
        progress: [],
      };
    }
    const scrolled: Array<string | null> = [];
    // The test DOM has no layout, so no scrollIntoView of its own.
    const scrollIntoView = vi.fn(function (this: Element) {
      scrolled.push(this.getAttribute("data-search-item"));
    });
    Element.prototype.scrollIntoView = scrollIntoView;
    try {
      const user = userEvent.setup();
      render(<Harness initialQuery="walk" monthEntries={many} />);
      await waitFor(() => expect(rows()).toHaveLength(20));
      await user.keyboard("{ArrowUp}");
      expect(rows()[19]).toHaveAttribute("aria-selected", "true");
      expect(scrolled.at(-1)).toBe("19");
      expect(scrollIntoView).toHaveBeenLastCalledWith({
        block: "nearest",
        behavior: "smooth",
      });
    } finally {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    }
  });

  it("chooses a row by click", async () => {
    const onSelectResult = vi.fn();
    const user = userEvent.setup();
    render(<Harness initialQuery="snow" onSelectResult={onSelectResult} />);
    await waitFor(() => expect(rows()).toHaveLength(1));
    await user.click(rows()[0]);
    expect(onSelectResult.mock.calls[0][0].id).toBe("e0-memory");
    expect(isOpen()).toBe(false);
  });

  it("starts over from the initial query each time it opens", async () => {
    const user = userEvent.setup();
    render(<Harness initialQuery="tea" />);
    const input = () => screen.getByRole("textbox");
    await user.clear(input());
    await user.type(input(), "other");
    await user.click(screen.getByRole("tab", { name: "Create Todo" }));
    await user.keyboard("{Escape}");
    await user.click(screen.getByText("reopen"));
    expect(input()).toHaveValue("tea");
    expect(screen.getByRole("tab", { name: "Search" })).toHaveAttribute(
      "aria-selected",
      "true",
    );
  });
});

describe("SearchModal todo creation", () => {
  const todo = {
    id: "t1",
    userId: "u",
    date: "2025-03-01",
    title: "Buy milk",
    completed: 0,
    createdAt: "2025-03-01T08:00:00+00:00",
    updatedAt: "2025-03-01T08:00:00+00:00",
    deletedAt: null,
  };

  async function openCreate() {
    const user = userEvent.setup();
    await user.click(screen.getByRole("tab", { name: "Create Todo" }));
    return user;
  }

  it("starts on today, sends the trimmed title and names the chosen day", async () => {
    const bridge = installFakeBridge({ todos_create: ok(todo) });
    const onTodoCreated = vi.fn();
    render(<Harness onTodoCreated={onTodoCreated} />);
    const user = await openCreate();
    const date = screen.getByLabelText("Date");
    expect(date).toHaveValue(toDateKey(new Date()));
    const create = screen.getByRole("button", { name: "Create Todo" });
    await user.type(screen.getByLabelText("Todo"), "   ");
    expect(create).toBeDisabled();
    await user.keyboard("{Enter}");
    expect(bridge.calls).toHaveLength(0);

    await user.clear(date);
    await user.type(date, "2025-03-01");
    await user.type(screen.getByLabelText("Todo"), "Buy milk  ");
    await user.keyboard("{Enter}");
    await waitFor(() => expect(onTodoCreated).toHaveBeenCalledOnce());
    expect(bridge.calls).toEqual([
      { cmd: "todos_create", args: { date: "2025-03-01", title: "Buy milk" } },
    ]);
    expect(onTodoCreated.mock.calls[0][0]).toMatchObject({
      id: "t1",
      completed: false,
    });
    expect(screen.getByText("Todo created")).toBeVisible();
    expect(
      screen.getByText(
        `"Buy milk" added to ${new Date(2025, 2, 1).toLocaleDateString()}`,
      ),
    ).toBeVisible();
    expect(isOpen()).toBe(false);
  });

  it("creates nothing while the date field is cleared", async () => {
    const bridge = installFakeBridge({ todos_create: ok(todo) });
    render(<Harness />);
    const user = await openCreate();
    await user.clear(screen.getByLabelText("Date"));
    await user.type(screen.getByLabelText("Todo"), "Buy milk");
    expect(screen.getByRole("button", { name: "Create Todo" })).toBeDisabled();
    await user.keyboard("{Enter}");
    expect(bridge.calls).toHaveLength(0);
    expect(isOpen()).toBe(true);
  });

  it("keeps the form for another try when creation fails", async () => {
    installFakeBridge({
      todos_create: () => ({ success: false, error: "disk", code: "X" }),
    });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    render(<Harness />);
    const user = await openCreate();
    await user.type(screen.getByLabelText("Todo"), "Call Ana");
    await user.click(screen.getByRole("button", { name: "Create Todo" }));
    await waitFor(() =>
      expect(
        screen.getByText("Failed to create todo. Please try again."),
      ).toBeVisible(),
    );
    expect(error.mock.calls[0][0]).toBe("Failed to create todo:");
    expect(isOpen()).toBe(true);
    expect(screen.getByLabelText("Todo")).toHaveValue("Call Ana");
    expect(screen.getByLabelText("Todo")).toBeEnabled();
    error.mockRestore();
  });

  it("creates once when Enter lands on the create button", async () => {
    let finish!: () => void;
    const bridge = installFakeBridge({
      todos_create: () =>
        new Promise((resolve) => {
          finish = () => resolve({ success: true, data: todo });
        }),
    });
    render(<Harness />);
    const user = await openCreate();
    await user.type(screen.getByLabelText("Todo"), "Buy milk");
    screen.getByRole("button", { name: "Create Todo" }).focus();
    await user.keyboard("{Enter}");
    expect(screen.getByRole("button", { name: "Creating..." })).toBeDisabled();
    await user.keyboard("{Enter}");
    await act(async () => finish());
    expect(bridge.calls).toHaveLength(1);
  });
});
