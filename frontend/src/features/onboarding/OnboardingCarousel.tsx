import { type CSSProperties, type ReactNode, useEffect, useState } from "react";
import { ChevronLeft, ChevronRight, X } from "lucide-react";
import { Button } from "@/components/ui/button";
import { joinClassNames } from "@/lib/utils";
import "./onboarding.css";

/** How long the old slide takes to leave, and the new one to arrive. */
const SLIDE_CHANGE_MS = 300;

const loop = (name: string, seconds: number, delay = 0): CSSProperties => ({
  animation: `${name} ${seconds}s ease-in-out ${delay}s infinite`,
});

function NestedSquares() {
  return (
    <div className="relative flex size-48 items-center justify-center">
      <div
        className="absolute inset-0 rounded-3xl bg-primary/20"
        style={loop("onboarding-sway-right", 4)}
      />
      <div
        className="absolute inset-6 rounded-3xl bg-primary/30"
        style={loop("onboarding-sway-left", 3, 0.5)}
      />
      <div
        className="absolute inset-12 flex items-center justify-center rounded-2xl bg-primary/40 text-4xl"
        style={loop("onboarding-breathe", 2, 1)}
      >
        ✨
      </div>
    </div>
  );
}

function PromptTiles() {
  const tile =
    "absolute flex size-16 items-center justify-center rounded-2xl bg-primary text-3xl shadow-lg";
  return (
    <div className="relative size-48">
      <div
        className={joinClassNames(tile, "left-16 top-0")}
        style={loop("onboarding-float-up", 2)}
      >
        🙏
      </div>
      <div
        className={joinClassNames(tile, "bottom-4 left-0")}
        style={loop("onboarding-float-left", 2, 0.3)}
      >
        💭
      </div>
      <div
        className={joinClassNames(tile, "bottom-4 right-0")}
        style={loop("onboarding-float-right", 2, 0.6)}
      >
        🎉
      </div>
    </div>
  );
}

const MARKED_DAYS = new Set([6, 12, 13, 19, 20, 26, 27]);

function CalendarGrid() {
  return (
    <div className="grid grid-cols-7 gap-1.5">
      {Array.from({ length: 35 }, (_, i) => (
        <div
          key={i}
          data-marked={MARKED_DAYS.has(i) || undefined}
          style={{
            animation: `onboarding-pop 0.3s ease-out ${i * 0.02}s both`,
          }}
        >
          <div
            className={joinClassNames(
              "size-6 rounded-md",
              MARKED_DAYS.has(i) ? "bg-primary" : "bg-muted",
            )}
            style={
              MARKED_DAYS.has(i)
                ? loop("onboarding-bob", 2, i * 0.02 + 1)
                : undefined
            }
          />
        </div>
      ))}
    </div>
  );
}

interface Slide {
  title: string;
  subtitle: string;
  description: string;
  illustration: ReactNode;
}

const SLIDES: Slide[] = [
  {
    title: "Welcome to Tavrin",
    subtitle: "Your personal space for daily reflection",
    description:
      "Capture what matters most—gratitudes, memories, and accomplishments—all in one beautiful, private journal.",
    illustration: <NestedSquares />,
  },
  {
    title: "Track What Makes You Happy",
    subtitle: "Three simple daily prompts",
    description:
      "Start each day with gratitude, capture a special memory, and celebrate your wins—no matter how small.",
    illustration: <PromptTiles />,
  },
  {
    title: "Your Journey at a Glance",
    subtitle: "Beautiful calendar view",
    description:
      "Every entry lives in your personal calendar. Look back on any day, see your progress, and watch your story unfold over time.",
    illustration: <CalendarGrid />,
  },
];

export function OnboardingCarousel({ onComplete }: { onComplete: () => void }) {
  const [current, setCurrent] = useState(0);
  // The slide on screen trails `current` while the old one leaves.
  const [shown, setShown] = useState(0);
  const leaving = shown !== current;

  useEffect(() => {
    if (!leaving) return;
    const timer = setTimeout(() => setShown(current), SLIDE_CHANGE_MS);
    return () => clearTimeout(timer);
  }, [leaving, current]);

  const last = current === SLIDES.length - 1;
  const slide = SLIDES[shown];

  return (
    <div
      role="dialog"
      aria-modal="true"
      aria-label="Welcome"
      className="onboarding-layer fixed inset-0 z-50 flex flex-col items-center justify-center bg-background"
    >
      <Button
        variant="ghost"
        size="icon"
        aria-label="Skip onboarding"
        onClick={onComplete}
        className="absolute right-4 top-4"
      >
        <X className="size-5" />
      </Button>

      <div className="flex w-full max-w-xl flex-1 items-center justify-center overflow-hidden px-6">
        <div
          key={shown}
          className={joinClassNames(
            "flex flex-col items-center gap-6 text-center",
            leaving ? "onboarding-slide-out" : "onboarding-slide-in",
          )}
        >
          <div className="flex h-56 items-center justify-center">
            {slide.illustration}
          </div>
          <h2 className="font-serif text-3xl font-semibold">{slide.title}</h2>
          <p className="text-lg text-primary">{slide.subtitle}</p>
          <p className="text-muted-foreground">{slide.description}</p>
        </div>
      </div>

      <div className="flex w-full max-w-xl items-center justify-between px-6 pb-10">
        <Button
          variant="ghost"
          onClick={() => setCurrent((i) => Math.max(0, i - 1))}
          // Hidden, not removed, so the other controls keep their places.
          className={joinClassNames(current === 0 && "invisible")}
        >
          <ChevronLeft className="size-4" />
          Back
        </Button>
        <div className="flex gap-2">
          {SLIDES.map((_, i) => (
            <button
              key={i}
              type="button"
              aria-label={`Go to slide ${i + 1}`}
              aria-current={i === current ? "step" : undefined}
              onClick={() => setCurrent(i)}
              className={joinClassNames(
                "h-2 rounded-full transition-all",
                i === current ? "w-6 bg-primary" : "w-2 bg-muted-foreground/30",
              )}
            />
          ))}
        </div>
        <Button onClick={() => (last ? onComplete() : setCurrent(current + 1))}>
          {last ? (
            "Get Started"
          ) : (
            <>
              Next
              <ChevronRight className="size-4" />
            </>
          )}
        </Button>
      </div>
    </div>
  );
}
