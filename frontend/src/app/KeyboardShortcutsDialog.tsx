import { Fragment } from "react";
import { Badge } from "@/components/ui/badge";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/components/ui/dialog";
import { Separator } from "@/components/ui/separator";
import { isMacPlatform } from "@/lib/platform";
import { describeShortcut } from "@/features/settings-dialog/shortcutKeys";
import { useSettings } from "@/shared/settings/SettingsProvider";

interface Labels {
  /** Command on a Mac, Control elsewhere. */
  m: string;
  /** Command and Option on a Mac, Control and Alt elsewhere. */
  ma: string;
}

type Row = [key: (l: Labels) => string, description: string];

const CATEGORIES: Array<{ title: string; rows: Row[] }> = [
  {
    title: "Global",
    rows: [
      [
        (l) => `${l.m}+K`,
        "Open search/create modal (search entries or create todos)",
      ],
      [(l) => `${l.m}+S`, "Save current entry"],
      [(l) => `${l.ma}+1/2/3`, "Switch between Calendar/Today/Explore views"],
      [(l) => `${l.m}+Shift+T`, "Toggle theme (light/dark)"],
      [(l) => `${l.m}+Shift+Z`, "Toggle zen mode for journal writing"],
      [(l) => `${l.m}+Shift+1/2/3`, "AI prompts (when journal has text)"],
      [(l) => `${l.m}+Shift+4`, "AI autofill other fields"],
      [() => "H", "Show this help dialog"],
    ],
  },
  {
    title: "Calendar View",
    rows: [
      [() => "← / →", "Navigate previous/next month"],
      [() => "F", "Cycle filters (All → Memory → Gratitude → Accomplishment)"],
      [() => "T", "Select today's date"],
      [() => "Enter or E", "Edit selected date (or today if none selected)"],
      [() => "Escape", "Cancel editing mode"],
    ],
  },
  {
    title: "Today View",
    rows: [
      [() => "Alt+G", "Focus gratitude field"],
      [() => "Alt+M", "Focus memory field"],
      [() => "Alt+A", "Focus accomplishments field"],
    ],
  },
  {
    title: "Search Modal",
    rows: [
      [() => "↑ / ↓", "Navigate search results"],
      [() => "Enter", "Select highlighted result"],
      [() => "Escape", "Close search modal"],
    ],
  },
  {
    title: "Zen Mode",
    rows: [
      [() => "Escape", "Exit zen mode"],
      [(l) => `${l.m}+Shift+Z`, "Toggle zen mode"],
      [(l) => `${l.m}+Shift+Enter`, "Quick create todo (in zen mode)"],
    ],
  },
];

export interface KeyboardShortcutsDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
}

/** The list of the window's keyboard shortcuts. */
export function KeyboardShortcutsDialog({
  open,
  onOpenChange,
}: KeyboardShortcutsDialogProps) {
  const mac = isMacPlatform();
  const labels: Labels = mac
    ? { m: "⌘", ma: "⌘⌥" }
    : { m: "Ctrl", ma: "Ctrl+Alt" };
  // The system-wide chord, as the keys it takes on this desktop.
  const quickAccess = describeShortcut(
    useSettings().settings.shortcuts.openAppAndFocusToday,
  );
  const categories: typeof CATEGORIES = quickAccess
    ? [
        {
          title: "System-wide",
          rows: [[() => quickAccess, "Open Today in zen mode from anywhere"]],
        },
        ...CATEGORIES,
      ]
    : CATEGORIES;

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-h-[80vh] max-w-[42rem] overflow-y-auto">
        <DialogHeader>
          <DialogTitle>⌨️ Keyboard Shortcuts</DialogTitle>
          <DialogDescription>
            Use these shortcuts to navigate and interact with the journaling app
            more efficiently.
          </DialogDescription>
        </DialogHeader>
        {categories.map(({ title, rows }, index) => (
          <Fragment key={title}>
            {index > 0 && <Separator />}
            <section>
              <h3 className="mb-2 text-xs font-semibold uppercase tracking-wide text-muted-foreground">
                {title}
              </h3>
              <ul className="space-y-2">
                {rows.map(([key, description]) => (
                  <li
                    key={description}
                    className="flex items-center justify-between gap-4 text-sm"
                  >
                    <span>{description}</span>
                    <Badge variant="secondary" className="font-mono">
                      {key(labels)}
                    </Badge>
                  </li>
                ))}
              </ul>
            </section>
          </Fragment>
        ))}
        <div className="rounded-lg bg-muted p-3 text-sm">
          <strong>Tip:</strong> Use{" "}
          <Badge variant="outline" className="font-mono">
            {labels.m}+K
          </Badge>{" "}
          to quickly search through all your journal entries and progress notes.
          Most shortcuts are ignored while typing in text fields to avoid
          conflicts.
        </div>
      </DialogContent>
    </Dialog>
  );
}
