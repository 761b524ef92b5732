import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { OnboardingCarousel } from "./OnboardingCarousel";

const TITLES = [
  "Welcome to Tavrin",
  "Track What Makes You Happy",
  "Your Journey at a Glance",
];

function setup() {
  const onComplete = vi.fn();
  render(<OnboardingCarousel onComplete={onComplete} />);
  return { onComplete, user: userEvent.setup() };
}

const heading = () => screen.getByRole("heading").textContent;
const showsSlide = (n: number) =>
  screen.findByRole("heading", { name: TITLES[n] });

describe("OnboardingCarousel", () => {
  it("walks forward and back one slide at a time, then completes", async () => {
    const { onComplete, user } = setup();
    expect(heading()).toBe(TITLES[0]);
    const back = screen.getByRole("button", { name: "Back" });
    expect(back).toHaveClass("invisible");
    await user.click(back);
    expect(heading()).toBe(TITLES[0]);

    await user.click(screen.getByRole("button", { name: "Next" }));
    await showsSlide(1);
    expect(screen.getAllByRole("heading")).toHaveLength(1);
    expect(screen.getByRole("button", { name: "Back" })).not.toHaveClass(
      "invisible",
    );

    await user.click(screen.getByRole("button", { name: "Next" }));
    await showsSlide(2);
    expect(screen.queryByRole("button", { name: "Next" })).toBeNull();
    await user.click(screen.getByRole("button", { name: "Back" }));
    await showsSlide(1);

    await user.click(screen.getByRole("button", { name: "Next" }));
    await user.click(screen.getByRole("button", { name: "Get Started" }));
    expect(onComplete).toHaveBeenCalledTimes(1);
  });

  it("jumps straight to a slide from its dot", async () => {
    const { onComplete, user } = setup();
    await user.click(screen.getByRole("button", { name: "Go to slide 3" }));
    await showsSlide(2);
    expect(
      screen.getByRole("button", { name: "Go to slide 3" }),
    ).toHaveAttribute("aria-current", "step");
    await user.click(screen.getByRole("button", { name: "Go to slide 1" }));
    await showsSlide(0);
    expect(onComplete).not.toHaveBeenCalled();
  });

  it("completes at once from the close button", async () => {
    const { onComplete, user } = setup();
    await user.click(screen.getByRole("button", { name: "Skip onboarding" }));
    expect(onComplete).toHaveBeenCalledTimes(1);
  });
});
