import type { ComponentType } from "react";
import type { LucideProps } from "lucide-react";

/** The title of a settings tab, with its icon and a line under it. */
export function TabHeading({
  icon: Icon,
  title,
  description,
}: {
  icon: ComponentType<LucideProps>;
  title: string;
  description: string;
}) {
  return (
    <div>
      <h2 className="flex items-center gap-2 text-2xl font-semibold">
        <Icon className="size-6" />
        {title}
      </h2>
      <p className="text-sm text-muted-foreground">{description}</p>
    </div>
  );
}
