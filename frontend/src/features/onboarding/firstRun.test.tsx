import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Toaster } from "@/components/ui/toaster";
import { CommandError } from "@/lib/commands";
import {
  SettingsProvider,
  useSettings,
} from "@/shared/settings/SettingsProvider";
import { type CommandHandler, installFakeBridge } from "@/test/fakeBridge";
import { storeSettings, storedSettings } from "@/test/settingsHarness";
import { OnboardingCarousel } from "./OnboardingCarousel";
import { RatingPrompt, STORE_REVIEW_URL } from "./RatingPrompt";
import { RATING_OPEN_DELAY_MS } from "./usage";
import { useOnboarding, useRatingPrompt } from "./useUsagePrompts";

// What the app does with the two companions, plus a way to change a setting.
function FirstRun() {
  const { showOnboarding, completeOnboarding } = useOnboarding();
  const rating = useRatingPrompt();
  const { updateSettings } = useSettings();
  return (
    <>
      {showOnboarding && <OnboardingCarousel onComplete={completeOnboarding} />}
      <RatingPrompt {...rating} />
      <button onClick={() => updateSettings({ primaryColor: "teal" })}>
        change colour
      </button>
    </>
  );
}

let bridge: ReturnType<typeof installFakeBridge>;

function start(openUrl?: CommandHandler) {
  bridge = installFakeBridge({
    ai_key_status: () => new Promise(() => {}),
    ...(openUrl && { open_url: openUrl }),
  });
  return render(
    <SettingsProvider>
      <FirstRun />
      <Toaster />
    </SettingsProvider>,
  );
}

const usage = () => storedSettings().usageTracking;
const promptShown = () =>
  screen.queryByRole("dialog", { name: "Enjoying Tavrin?" }) !== null;
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));
/** A returning user whose countdown started on `firstLaunchDate`. */
const returning = (firstLaunchDate: string, extra = {}) =>
  storeSettings({
    usageTracking: { hasCompletedOnboarding: true, firstLaunchDate, ...extra },
  });

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2026-03-15T10:00:00Z") });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("onboarding", () => {
  it.each(["Skip onboarding", "Get Started"])(
    "shows on the very first start only; %s completes it",
    async (way) => {
      vi.setSystemTime(new Date("2026-03-15T23:30:00-05:00"));
      const first = start();
      expect(
        screen.getByRole("heading", { name: "Welcome to Tavrin" }),
      ).toBeVisible();
      expect(usage()).toEqual({
        hasCompletedOnboarding: false,
        hasShownRatingPrompt: false,
        firstLaunchDate: "2026-03-16",
      });

      if (way === "Get Started") {
        fireEvent.click(screen.getByRole("button", { name: "Go to slide 3" }));
        await wait(300);
      }
      fireEvent.click(screen.getByRole("button", { name: way }));
      expect(
        screen.queryByRole("heading", { name: "Welcome to Tavrin" }),
      ).toBeNull();
      expect(usage()).toEqual({
        hasCompletedOnboarding: true,
        hasShownRatingPrompt: false,
        firstLaunchDate: "2026-03-16",
      });

      first.unmount();
      start();
      expect(
        screen.queryByRole("button", { name: "Skip onboarding" }),
      ).toBeNull();
    },
  );

  it("restarts the rating countdown on the day it is finished", () => {
    storeSettings({ usageTracking: { firstLaunchDate: "2026-03-05" } });
    const view = start();
    fireEvent.click(screen.getByRole("button", { name: "Skip onboarding" }));
    expect(usage().firstLaunchDate).toBe("2026-03-15");
    view.unmount();

    // Fourteen days after the old start, five after the new one.
    vi.setSystemTime(new Date("2026-03-20T10:00:00Z"));
    start();
    wait(RATING_OPEN_DELAY_MS);
    expect(promptShown()).toBe(false);
  });
});

describe("rating countdown", () => {
  it.each([
    ["2026-03-02", "13 days ago", false],
    ["2026-03-01", "14 days ago", true],
    ["2025-12-01", "long ago", true],
    ["2026-03-22", "in the future", false],
    ["not a date", "unreadable", false],
  ])("with a start %s (%s) prompts: %s", (firstLaunchDate, _, due) => {
    returning(firstLaunchDate);
    start();
    wait(RATING_OPEN_DELAY_MS - 1);
    expect(promptShown()).toBe(false);
    wait(1);
    expect(promptShown()).toBe(due);
    expect(usage().firstLaunchDate).toBe(firstLaunchDate);
  });

  it("counts whole UTC days: the fourteenth starts at midnight UTC", () => {
    returning("2026-03-01");
    vi.setSystemTime(new Date("2026-03-14T23:59:59Z"));
    const early = start();
    wait(RATING_OPEN_DELAY_MS);
    expect(promptShown()).toBe(false);
    early.unmount();

    vi.setSystemTime(new Date("2026-03-15T00:00:00Z"));
    start();
    wait(RATING_OPEN_DELAY_MS);
    expect(promptShown()).toBe(true);
  });

  it("never prompts once answered", () => {
    returning("2025-01-01", { hasShownRatingPrompt: true });
    start();
    wait(RATING_OPEN_DELAY_MS);
    fireEvent.click(screen.getByRole("button", { name: "change colour" }));
    wait(RATING_OPEN_DELAY_MS);
    expect(promptShown()).toBe(false);
  });
});

describe("rating answers", () => {
  function dueNow(openUrl?: CommandHandler) {
    returning("2026-03-01");
    const view = start(openUrl);
    wait(RATING_OPEN_DELAY_MS);
    expect(promptShown()).toBe(true);
    return view;
  }

  it("'Remind me later' moves the start a week ahead: back 21 days after the click", () => {
    const view = dueNow();
    fireEvent.click(screen.getByRole("button", { name: "Remind me later" }));
    expect(promptShown()).toBe(false);
    expect(usage()).toMatchObject({
      firstLaunchDate: "2026-03-22",
      hasShownRatingPrompt: false,
    });
    wait(RATING_OPEN_DELAY_MS);
    expect(promptShown()).toBe(false);
    view.unmount();

    vi.setSystemTime(new Date("2026-04-04T10:00:00Z"));
    const day20 = start();
    wait(RATING_OPEN_DELAY_MS);
    expect(promptShown()).toBe(false);
    day20.unmount();

    vi.setSystemTime(new Date("2026-04-05T10:00:00Z"));
    start();
    wait(RATING_OPEN_DELAY_MS);
    expect(promptShown()).toBe(true);
  });

  it("'No thanks' ends the prompt for good", () => {
    const view = dueNow();
    fireEvent.click(screen.getByRole("button", { name: "No thanks" }));
    expect(promptShown()).toBe(false);
    expect(usage().hasShownRatingPrompt).toBe(true);
    view.unmount();
    start();
    wait(RATING_OPEN_DELAY_MS);
    expect(promptShown()).toBe(false);
  });

  it("rating opens the store's review page, then never prompts again", async () => {
    dueNow(() => ({ success: true }));
    fireEvent.click(
      screen.getByRole("button", { name: "Rate on Mac App Store" }),
    );
    await act(async () => {});
    expect(bridge.calls.at(-1)).toEqual({
      cmd: "open_url",
      args: { url: STORE_REVIEW_URL },
    });
    expect(STORE_REVIEW_URL).toMatch(/^https:\/\//);
    expect(promptShown()).toBe(false);
    expect(usage().hasShownRatingPrompt).toBe(true);
  });

  it.each([
    [
      "refuses",
      () => ({ success: false, code: "OPEN_URL_ERROR", error: "no opener" }),
      new CommandError("no opener", "OPEN_URL_ERROR"),
    ],
    [
      "rejects",
      () => {
        throw "bridge down";
      },
      "bridge down",
    ],
  ] as Array<[string, CommandHandler, unknown]>)(
    "keeps the prompt and stores nothing when the shell %s the store page",
    async (_, openUrl, logged) => {
      const error = vi.spyOn(console, "error").mockImplementation(() => {});
      dueNow(openUrl);
      fireEvent.click(
        screen.getByRole("button", { name: "Rate on Mac App Store" }),
      );
      await act(async () => {});
      expect(error).toHaveBeenCalledWith(
        "Failed to open Mac App Store:",
        logged,
      );
      expect(promptShown()).toBe(true);
      expect(usage().hasShownRatingPrompt).toBe(false);
    },
  );

  it("closed with Escape, it stores nothing and comes back after the next settings change", () => {
    dueNow();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(promptShown()).toBe(false);
    expect(usage()).toMatchObject({
      firstLaunchDate: "2026-03-01",
      hasShownRatingPrompt: false,
    });
    wait(RATING_OPEN_DELAY_MS);
    expect(promptShown()).toBe(false);

    fireEvent.click(screen.getByRole("button", { name: "change colour" }));
    wait(RATING_OPEN_DELAY_MS);
    expect(promptShown()).toBe(true);
  });
});
