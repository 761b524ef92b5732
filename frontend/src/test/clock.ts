import { act } from "@testing-library/react";
import { afterEach, beforeEach, vi } from "vitest";

/** Moves the fake clock `ms` on and lets the updates it sets off settle. */
export const tick = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));

/** Runs every test of the file on fake timers, with the clock at `now` when given. */
export function fakeTimersPerTest(now?: Date): void {
  beforeEach(() => {
    vi.useFakeTimers();
    if (now) vi.setSystemTime(now);
  });
  afterEach(() => vi.useRealTimers());
}
