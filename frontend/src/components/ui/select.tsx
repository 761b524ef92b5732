import type { ComponentProps } from "react";
import { joinClassNames } from "@/lib/utils";

export interface SelectOption {
  value: string;
  label: string;
}

/** A drop-down of fixed choices: the system's own list, in the input's look. */
export function Select({
  className,
  options,
  onValueChange,
  ...props
}: Omit<ComponentProps<"select">, "onChange" | "children"> & {
  options: SelectOption[];
  onValueChange: (value: string) => void;
}) {
  return (
    <select
      className={joinClassNames(
        "flex h-11 w-full rounded-md border border-input bg-background px-3 py-2 text-base ring-offset-background focus-visible:outline-none focus-visible:ring-2 focus-visible:ring-primary focus-visible:ring-offset-2 disabled:cursor-not-allowed disabled:opacity-50 md:text-sm",
        className,
      )}
      onChange={(event) => onValueChange(event.target.value)}
      {...props}
    >
      {options.map(({ value, label }) => (
        <option key={value} value={value}>
          {label}
        </option>
      ))}
    </select>
  );
}
