import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { Dialog, DialogContent, DialogTitle } from "@/components/ui/dialog";
import { Toaster } from "@/components/ui/toaster";
import { toast } from "@/lib/toast";
import { installFakeBridge, ok } from "@/test/fakeBridge";
import { renderWithSettings } from "@/test/settingsHarness";
import { SettingsDialog, type SettingsDialogProps } from "./SettingsDialog";

function bridge() {
  return installFakeBridge({
    ai_key_status: () => new Promise(() => {}),
    get_autostart_enabled: ok({ enabled: false }),
    register_global_shortcut: ok({}),
  });
}

const activeCategory = () =>
  screen
    .getAllByRole("button")
    .find((b) => b.getAttribute("aria-current") === "true")?.textContent;

describe("SettingsDialog", () => {
  it("renders nothing while closed", () => {
    bridge();
    render(<SettingsDialog isOpen={false} onClose={() => {}} />);
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("opens at the initial tab every time, whatever was chosen before", async () => {
    bridge();
    const user = userEvent.setup();
    const props: SettingsDialogProps = { isOpen: true, onClose: vi.fn() };
    const { rerender } = renderWithSettings(<SettingsDialog {...props} />);
    expect(screen.getByRole("dialog", { name: "Settings" })).toBeVisible();
    expect(activeCategory()).toBe("General");
    expect(screen.getByText("General Settings")).toBeVisible();
    expect(screen.getByText("Tavrin v1.0.4")).toBeVisible();

    await user.click(screen.getByRole("button", { name: "Shortcuts" }));
    expect(activeCategory()).toBe("Shortcuts");
    expect(screen.getByText("Quick Journal Access")).toBeVisible();
    expect(screen.queryByText("General Settings")).toBeNull();

    await user.click(screen.getByRole("button", { name: "AI" }));
    expect(activeCategory()).toBe("AI");
    expect(screen.getByText("AI Assistant")).toBeVisible();

    rerender(<SettingsDialog {...props} isOpen={false} />);
    rerender(<SettingsDialog {...props} />);
    expect(activeCategory()).toBe("General");

    rerender(<SettingsDialog {...props} initialTab="database" />);
    expect(activeCategory()).toBe("Import/Export");
  });

  it("closes with Escape and its close button, never from the backdrop", async () => {
    bridge();
    const user = userEvent.setup();
    const onClose = vi.fn();
    renderWithSettings(<SettingsDialog isOpen onClose={onClose} />);

    const backdrop = document.querySelector("[data-state=open]:not([role])")!;
    fireEvent.pointerDown(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).not.toHaveBeenCalled();

    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
    await user.click(screen.getByRole("button", { name: "Close settings" }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it("closes with Escape while a toast is up, but leaves it to a dialog on top", async () => {
    bridge();
    const user = userEvent.setup();
    const onClose = vi.fn();
    const { rerender } = renderWithSettings(
      <>
        <SettingsDialog isOpen onClose={onClose} />
        <Toaster />
      </>,
    );
    act(() => {
      toast({ title: "Global shortcut registered" });
    });
    expect(
      (await screen.findAllByText("Global shortcut registered")).length,
    ).toBeGreaterThan(0);
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);

    rerender(
      <>
        <SettingsDialog isOpen onClose={onClose} />
        <Dialog open>
          <DialogContent>
            <DialogTitle>On top</DialogTitle>
          </DialogContent>
        </Dialog>
      </>,
    );
    await user.keyboard("{Escape}");
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
