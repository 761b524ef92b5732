export { OnboardingCarousel } from "./OnboardingCarousel";
export { RatingPrompt, type RatingPromptProps } from "./RatingPrompt";
export { useOnboarding, useRatingPrompt } from "./useUsagePrompts";
