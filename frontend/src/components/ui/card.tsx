import type { ComponentProps } from "react";
import { joinClassNames } from "@/lib/utils";
import { CARD_SHADOW } from "./shadows";

export function Card({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      className={joinClassNames(
        `rounded-lg border bg-card text-card-foreground ${CARD_SHADOW}`,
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
