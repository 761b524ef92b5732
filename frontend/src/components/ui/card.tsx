import type { ComponentProps } from "react";
import { joinClassNames } from "@/lib/utils";

// A light shadow blurred by 4 px: WebKit's software painter blurs a radius of
// 3 px or less by a full convolution over the shadow's area, which took most
// of the first paint of a screen of cards; from 4 px it takes a fast path.
export function Card({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      className={joinClassNames(
        "rounded-lg border bg-card text-card-foreground shadow-[0_1px_4px_rgb(0_0_0/0.1)]",
        className,
      )}
      {...props}
    />
  );
}

export function CardHeader({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      className={joinClassNames("flex flex-col space-y-1.5 p-6", className)}
      {...props}
    />
  );
}

export function CardTitle({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      className={joinClassNames(
        "font-semibold leading-none tracking-tight",
        className,
      )}
      {...props}
    />
  );
}

export function CardDescription({
  className,
  ...props
}: ComponentProps<"div">) {
  return (
    <div
      className={joinClassNames("text-sm text-muted-foreground", className)}
      {...props}
    />
  );
}

export function CardContent({ className, ...props }: ComponentProps<"div">) {
  return <div className={joinClassNames("p-6 pt-0", className)} {...props} />;
}

export function CardFooter({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      className={joinClassNames("flex items-center p-6 pt-0", className)}
      {...props}
    />
  );
}
