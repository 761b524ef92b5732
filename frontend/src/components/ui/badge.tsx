import type { ComponentProps } from "react";
import { Slot } from "radix-ui";
import { type VariantProps, cva } from "class-variance-authority";
import { joinClassNames } from "@/lib/utils";
import { SMALL_SHADOW } from "./shadows";

export const badgeVariants = cva(
  "inline-flex items-center rounded-md border px-2.5 py-0.5 text-xs font-semibold transition-colors focus:outline-none focus:ring-2 focus:ring-ring focus:ring-offset-2",
  {
    variants: {
      variant: {
        default: `border-transparent bg-primary text-primary-foreground ${SMALL_SHADOW} hover:bg-primary/80`,
        secondary:
          "border-transparent bg-secondary text-secondary-foreground hover:bg-secondary/80",
        destructive: `border-transparent bg-destructive text-destructive-foreground ${SMALL_SHADOW} hover:bg-destructive/80`,
        outline: "text-foreground",
      },
    },
    defaultVariants: { variant: "default" },
  },
);

export type BadgeProps = ComponentProps<"span"> &
  VariantProps<typeof badgeVariants> & { asChild?: boolean };

export function Badge({
  className,
  variant,
  asChild = false,
  ...props
}: BadgeProps) {
  const Component = asChild ? Slot.Root : "span";
  return (
    <Component
      className={joinClassNames(badgeVariants({ variant }), className)}
      {...props}
    />
  );
}
