import type { ComponentProps } from "react";
import { joinClassNames } from "@/lib/utils";

const FOCUS_RING =
  "focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary focus-visible:ring-offset-2";

export function Textarea({ className, ...props }: ComponentProps<"textarea">) {
  // Borderless writing surfaces (the zen writer) opt out of the focus ring.
  const noRing =
    typeof className === "string" &&
    (className.includes("focus:ring-0") ||
      className.includes("focus:ring-transparent"));
  return (
    <textarea
      className={joinClassNames(
        "flex min-h-[80px] w-full resize-y rounded-md border border-input bg-background px-3 py-2 text-base ring-offset-background placeholder:text-muted-foreground disabled:cursor-not-allowed disabled:opacity-50 md:text-sm",
        !noRing && FOCUS_RING,
        className,
      )}
      {...props}
    />
  );
}
