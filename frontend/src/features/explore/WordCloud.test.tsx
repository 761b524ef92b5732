import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { JournalEntry } from "@/lib/records";
import { WordCloud } from "./WordCloud";
import { WordCounter } from "./wordCounter";

const days = (word: string, count: number): JournalEntry[] =>
  Array.from({ length: count }, (_, i) => ({
    id: `${word}-${i}`,
    date: "2025-03-01",
    gratitudes: [],
    memory: null,
    accomplishments: [],
    journal: `${word} by the lake`,
  }));

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("WordCloud", () => {
  it("counts a long list a slice at a time, the first count too, and drops a count that newer entries overtake", () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    // Each look at the clock moves it a millisecond on: a slice counts a few entries.
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => now++);
    const counted = vi.spyOn(WordCounter.prototype, "add");
    const countedOf = (word: string) =>
      counted.mock.calls.filter(([text]) => text.startsWith(word)).length;

    // The view's first paint does not wait for a long list's first count:
    // its words follow once the last slice is counted.
    const { rerender } = render(
      <WordCloud entries={days("first", 150)} useMonochromeIcons={false} />,
    );
    expect(countedOf("first")).toBe(0);
    act(() => void vi.advanceTimersToNextTimer());
    expect(countedOf("first")).toBeGreaterThan(0);
    expect(countedOf("first")).toBeLessThan(150);
    expect(screen.queryByText("first")).toBeNull();
    act(() => void vi.runAllTimers());
    expect(countedOf("first")).toBe(150);
    expect(screen.getByText("first")).toBeVisible();

    rerender(
      <WordCloud entries={days("alpha", 100)} useMonochromeIcons={false} />,
    );
    expect(countedOf("alpha")).toBeGreaterThan(0);
    expect(countedOf("alpha")).toBeLessThan(100);

    rerender(
      <WordCloud entries={days("beta", 50)} useMonochromeIcons={false} />,
    );
    act(() => void vi.runAllTimers());
    expect(
      screen.getByText("Most frequent words from 50 entries"),
    ).toBeVisible();
    expect(screen.getByText("beta")).toBeVisible();
    expect(screen.queryByText("alpha")).toBeNull();
    expect(countedOf("beta")).toBe(50);
    expect(countedOf("alpha")).toBeLessThan(100);
  });

  it("shows a short list's words at once", () => {
    render(<WordCloud entries={days("gamma", 3)} useMonochromeIcons />);
    expect(
      screen.getByText("Most frequent words from 3 entries"),
    ).toBeVisible();
    expect(screen.getByText("gamma")).toBeVisible();
  });
});
