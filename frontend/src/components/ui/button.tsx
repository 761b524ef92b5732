import type { ComponentProps } from "react";
import { Slot } from "radix-ui";
import { type VariantProps, cva } from "class-variance-authority";
import { joinClassNames } from "@/lib/utils";
import { SMALL_SHADOW } from "./shadows";

export const buttonVariants = cva(
  "inline-flex items-center justify-center gap-2 whitespace-nowrap rounded-md text-sm font-medium transition-all duration-200 active:scale-95 disabled:pointer-events-none disabled:opacity-50 [&_svg]:pointer-events-none [&_svg]:shrink-0",
  {
    variants: {
      variant: {
        default: `bg-primary text-primary-foreground ${SMALL_SHADOW} hover:bg-primary/90`,
        destructive: `bg-destructive text-destructive-foreground ${SMALL_SHADOW} hover:bg-destructive/90`,
        outline: `border border-input bg-background ${SMALL_SHADOW} hover:bg-accent hover:text-accent-foreground`,
        secondary: `bg-secondary text-secondary-foreground ${SMALL_SHADOW} hover:bg-secondary/80`,
        ghost: "hover:bg-accent hover:text-accent-foreground",
        link: "text-primary underline-offset-4 hover:underline",
      },
      size: {
        default: "h-11 px-4 py-2",
        sm: "h-9 rounded-md px-3 text-xs",
        lg: "h-12 rounded-md px-8",
        icon: "size-11",
      },
    },
    defaultVariants: { variant: "default", size: "default" },
  },
);

export type ButtonProps = ComponentProps<"button"> &
  VariantProps<typeof buttonVariants> & { asChild?: boolean };

export function Button({
  className,
  variant,
  size,
  asChild = false,
  ...props
}: ButtonProps) {
  const Component = asChild ? Slot.Root : "button";
  return (
    <Component
      className={joinClassNames(buttonVariants({ variant, size }), className)}
      {...props}
    />
  );
}
