import { type ComponentType, useEffect, useState } from "react";
import { Dialog as DialogPrimitive } from "radix-ui";
import {
  Cloud,
  Database,
  Keyboard,
  type LucideProps,
  Settings,
  SlidersVertical,
  Sparkles,
  X,
} from "lucide-react";
import { version } from "../../../../config/app.json";
import { joinClassNames } from "@/lib/utils";
import { AiSettingsTab } from "./AiSettingsTab";
import { GeneralSettingsTab } from "./GeneralSettingsTab";
import { ImportExportTab } from "./ImportExportTab";
import { ShortcutSettingsTab } from "./ShortcutSettingsTab";
import { SyncSettings } from "./SyncSettings";

export type SettingsCategoryId =
  "general" | "shortcuts" | "sync" | "ai" | "database";

interface Category {
  id: SettingsCategoryId;
  label: string;
  icon: ComponentType<LucideProps>;
}

const CATEGORIES: Category[] = [
  { id: "general", label: "General", icon: SlidersVertical },
  { id: "shortcuts", label: "Shortcuts", icon: Keyboard },
  { id: "sync", label: "Sync", icon: Cloud },
  { id: "ai", label: "AI", icon: Sparkles },
  { id: "database", label: "Import/Export", icon: Database },
];

export interface SettingsDialogProps {
  isOpen: boolean;
  onClose: () => void;
  initialTab?: SettingsCategoryId;
}

export function SettingsDialog({
  isOpen,
  onClose,
  initialTab = "general",
}: SettingsDialogProps) {
  if (!isOpen) return null;
  // Mounted afresh on every opening and for every initial tab, so each starts there.
  return (
    <SettingsOverlay
      key={initialTab}
      initialTab={initialTab}
      onClose={onClose}
    />
  );
}

function SettingsOverlay({
  initialTab,
  onClose,
}: {
  initialTab: SettingsCategoryId;
  onClose: () => void;
}) {
  const [active, setActive] = useState<SettingsCategoryId>(initialTab);

  // Escape closes the dialog from anywhere in the page, also while a toast is
  // up (a toast is a layer of its own and would otherwise take the key). A
  // dialog opened over this one handles its own Escape and marks it handled.
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      onClose();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [onClose]);

  return (
    <DialogPrimitive.Root
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
    >
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay className="fixed inset-0 z-50 bg-black/50 backdrop-blur-sm data-[state=open]:animate-in data-[state=open]:fade-in-0" />
        <DialogPrimitive.Content
          // The backdrop is not a way out: only Escape and the close button are.
          onPointerDownOutside={(event) => event.preventDefault()}
          onInteractOutside={(event) => event.preventDefault()}
          className="fixed left-1/2 top-1/2 z-50 flex h-[85vh] w-[calc(100%-2rem)] max-w-4xl -translate-x-1/2 -translate-y-1/2 flex-col overflow-hidden rounded-2xl border bg-background shadow-2xl data-[state=open]:animate-in data-[state=open]:fade-in-0 data-[state=open]:zoom-in-95"
        >
          <header className="flex items-center gap-4 border-b px-6 py-4">
            <div className="flex size-10 items-center justify-center rounded-xl bg-primary/10 text-primary">
              <Settings className="size-5" />
            </div>
            <div className="flex-1">
              <DialogPrimitive.Title className="text-xl font-semibold">
                Settings
              </DialogPrimitive.Title>
              <DialogPrimitive.Description className="text-sm text-muted-foreground">
                Customize your journaling experience
              </DialogPrimitive.Description>
            </div>
            <button
              type="button"
              onClick={onClose}
              className="rounded-lg p-2 text-muted-foreground transition-colors hover:bg-muted hover:text-foreground"
            >
              <X className="size-5" />
              <span className="sr-only">Close settings</span>
            </button>
          </header>

          <div className="flex min-h-0 flex-1">
            <nav className="w-64 shrink-0 space-y-1 border-r bg-muted/30 p-4">
              <h3 className="mb-3 px-3 text-xs font-semibold uppercase tracking-wider text-muted-foreground">
                Categories
              </h3>
              {CATEGORIES.map(({ id, label, icon: Icon }) => (
                <button
                  key={id}
                  type="button"
                  aria-current={id === active ? "true" : undefined}
                  onClick={() => setActive(id)}
                  className={joinClassNames(
                    "flex w-full items-center gap-3 rounded-lg px-3 py-2.5 text-sm font-medium transition-all",
                    id === active
                      ? "scale-[1.02] bg-primary text-primary-foreground shadow-md"
                      : "text-muted-foreground hover:bg-muted hover:text-foreground",
                  )}
                >
                  <Icon className="size-4" />
                  {label}
                </button>
              ))}
            </nav>
            {/* Isolated: painted in software, a spinner turning in a scrolling pane that is no
                stacking context repaints the whole pane on every frame, and the page's command
                answers wait behind each of those paints. */}
            <div className="isolate min-w-0 flex-1 overflow-y-auto p-6">
              {active === "general" && <GeneralSettingsTab />}
              {active === "shortcuts" && <ShortcutSettingsTab isOpen />}
              {active === "sync" && <SyncSettings />}
              {active === "ai" && <AiSettingsTab />}
              {active === "database" && <ImportExportTab />}
            </div>
          </div>

          <footer className="border-t px-6 py-2 text-center text-xs text-muted-foreground">
            Tavrin v{version}
          </footer>
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}
