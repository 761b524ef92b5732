import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { toast } from "@/lib/toast";
import { type CommandHandler, installFakeBridge } from "@/test/fakeBridge";
import {
  renderWithSettings,
  storeSettings,
  storedSettings,
} from "@/test/settingsHarness";
import { SettingsDialog } from "./SettingsDialog";
import { ShortcutSettingsTab } from "./ShortcutSettingsTab";
import {
  type KeyPress,
  describeShortcut,
  formatKeyCombination,
  namesModifier,
} from "./shortcutKeys";

const accept: CommandHandler = (args) => ({
  success: true,
  data: {
    message: "Global shortcut registered successfully",
    shortcut: args.shortcut,
  },
});

function setup(register: CommandHandler = accept) {
  const bridge = installFakeBridge({
    register_global_shortcut: register,
  });
  renderWithSettings(<ShortcutSettingsTab isOpen />);
  return { bridge, user: userEvent.setup() };
}

const field = () =>
  screen.getByLabelText("Shortcut Key Combination") as HTMLInputElement;
const registrations = (bridge: {
  calls: Array<{ cmd: string; args: unknown }>;
}) =>
  bridge.calls
    .filter((c) => c.cmd === "register_global_shortcut")
    .map((c) => (c.args as { shortcut: string }).shortcut);

const press = (init: Partial<KeyPress>) =>
  fireEvent.keyDown(document.activeElement ?? document.body, init);

afterEach(() => {
  vi.restoreAllMocks();
});

describe("formatKeyCombination", () => {
  const none = {
    metaKey: false,
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
  };
  it.each([
    [{ key: "Meta", metaKey: true }, "Super"],
    [{ key: "j", metaKey: true, shiftKey: true }, "Super+Shift+J"],
    [
      { key: "T", shiftKey: true, altKey: true, ctrlKey: true, metaKey: true },
      "Super+Ctrl+Alt+Shift+T",
    ],
    [{ key: "!", shiftKey: true }, "Shift+!"],
    [{ key: "ArrowUp", metaKey: true }, "Super+↑"],
    [{ key: "ArrowLeft", ctrlKey: true }, "Ctrl+←"],
    [{ key: " ", metaKey: true }, "Super+Space"],
    [{ key: "F5", altKey: true }, "Alt+F5"],
    [{ key: "Enter", ctrlKey: true }, "Ctrl+Enter"],
    [{ key: "Shift", shiftKey: true, ctrlKey: true }, "Ctrl+Shift"],
  ])("labels %j as %s", (event, label) => {
    expect(formatKeyCombination({ ...none, ...event })).toBe(label);
  });

  it("names Command on a Mac", () => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue("MacIntel");
    expect(
      formatKeyCombination({
        ...none,
        key: "j",
        metaKey: true,
        shiftKey: true,
      }),
    ).toBe("Cmd+Shift+J");
  });
});

describe("describeShortcut", () => {
  // The keys the back end grabs: Cmd is Super, CmdOrCtrl is Ctrl unless Ctrl
  // is named too (then Super), so the old default is not the terminal key.
  it.each([
    ["Super+Ctrl+Alt+T", "Super+Ctrl+Alt+T"],
    ["CmdOrCtrl+Alt+Ctrl+T", "Super+Ctrl+Alt+T"],
    ["CmdOrCtrl+Shift+J", "Ctrl+Shift+J"],
    [" cmd + shift + j ", "Super+Shift+J"],
    ["t+Alt+Control", "Ctrl+Alt+T"],
    ["Meta+Option+space", "Super+Alt+Space"],
    ["Ctrl+f5", "Ctrl+F5"],
    ["CmdOrCtrl+Up", "Ctrl+Up"],
    ["", ""],
  ])("describes %j as %j", (text, keys) => {
    expect(describeShortcut(text)).toBe(keys);
  });

  it("knows Super as a modifier, as the back end does", () => {
    expect(namesModifier("Super+J")).toBe(true);
  });
});

describe("recording a shortcut", () => {
  it("shows the latest combination, ignores bare keys and ends with Escape", async () => {
    const { user } = setup();
    await user.click(screen.getByRole("button", { name: "Capture" }));
    expect(field().value).toBe("Listening for keys...");
    expect(field()).toHaveAttribute("readonly");

    // Modifiers first, in any order, then the key.
    press({ key: "Shift", shiftKey: true });
    expect(field().value).toBe("Shift");
    press({ key: "Meta", metaKey: true, shiftKey: true });
    press({ key: "j", metaKey: true, shiftKey: true });
    expect(field().value).toBe("Super+Shift+J");

    press({ key: "k" });
    expect(field().value).toBe("Super+Shift+J");

    press({ key: "Escape" });
    expect(field().value).toBe(storedSettings().shortcuts.openAppAndFocusToday);
    expect(screen.getByRole("button", { name: "Capture" })).toBeVisible();
    // Keys after capturing ended are no longer swallowed.
    expect(press({ key: "a", ctrlKey: true })).toBe(true);
  });

  it("swallows every key while capturing, so neither the page nor the dialog sees it", async () => {
    const seen = vi.fn();
    window.addEventListener("keydown", seen);
    const onClose = vi.fn();
    installFakeBridge({
      ai_key_status: () => new Promise(() => {}),
      get_autostart_enabled: () => new Promise(() => {}),
      register_global_shortcut: accept,
    });
    const user = userEvent.setup();
    renderWithSettings(<SettingsDialog isOpen onClose={onClose} />);
    await user.click(screen.getByRole("button", { name: "Shortcuts" }));
    await user.click(field());
    expect(screen.getByRole("button", { name: "Save" })).toBeVisible();

    expect(press({ key: "k", metaKey: true })).toBe(false);
    expect(press({ key: "Escape" })).toBe(false);
    expect(seen).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog", { name: "Settings" })).toBeVisible();
    // The focus stays in the field, which now takes typing by hand.
    expect(document.activeElement).toBe(field());
    expect(field()).not.toHaveAttribute("readonly");

    // A second Escape, with capturing over, closes the dialog.
    press({ key: "Escape" });
    expect(onClose).toHaveBeenCalledTimes(1);
    window.removeEventListener("keydown", seen);
  });

  it("saves an accepted combination, stores it and says so", async () => {
    const { bridge, user } = setup();
    await waitFor(() => expect(registrations(bridge)).toHaveLength(1));
    await user.click(screen.getByRole("button", { name: "Capture" }));
    press({ key: "j", metaKey: true, shiftKey: true });
    await user.click(screen.getByRole("button", { name: "Save" }));

    await screen.findByText("Global shortcut registered");
    expect(
      screen.getByText("System-wide shortcut set to: Super+Shift+J"),
    ).toBeVisible();
    expect(storedSettings().shortcuts.openAppAndFocusToday).toBe(
      "Super+Shift+J",
    );
    expect(field().value).toBe("Super+Shift+J");
    expect(screen.getByRole("button", { name: "Capture" })).toBeVisible();
    // The save, then the tab's own registration of the newly stored text.
    await waitFor(() =>
      expect(registrations(bridge).slice(1)).toEqual([
        "Super+Shift+J",
        "Super+Shift+J",
      ]),
    );
  });

  it.each([
    [
      "a refused text",
      () => ({
        success: false,
        error: "Invalid shortcut format: No key code specified",
        code: "INVALID_SHORTCUT",
      }),
      "Failed to register shortcut",
      "Invalid shortcut format: No key code specified",
    ],
    [
      "a refusal without a text",
      () => ({ success: false }),
      "Failed to register shortcut",
      "Unknown error occurred",
    ],
    [
      "a rejected call",
      () => {
        throw "no route";
      },
      "Error",
      "Failed to register global shortcut",
    ],
  ] as Array<[string, CommandHandler, string, string]>)(
    "keeps the stored text after %s",
    async (_, handler, title, description) => {
      const error = vi.spyOn(console, "error").mockImplementation(() => {});
      storeSettings({ shortcuts: { openAppAndFocusToday: "Ctrl+Alt+T" } });
      const { bridge, user } = setup(accept);
      await waitFor(() => expect(registrations(bridge)).toHaveLength(1));
      bridge.handle("register_global_shortcut", handler);
      await user.click(screen.getByRole("button", { name: "Capture" }));
      press({ key: "Meta", metaKey: true });
      await user.click(screen.getByRole("button", { name: "Save" }));

      await screen.findByText(title);
      expect(screen.getByText(description)).toBeVisible();
      expect(storedSettings().shortcuts.openAppAndFocusToday).toBe(
        "Ctrl+Alt+T",
      );
      expect(field().value).toBe("Ctrl+Alt+T");
      expect(registrations(bridge)).toEqual(["Ctrl+Alt+T", "Super"]);
      if (title === "Error") {
        expect(error).toHaveBeenCalledWith(
          "Failed to register global shortcut:",
          "no route",
        );
      }
    },
  );

  it("does nothing on Save before a combination, and Cancel drops the capture", async () => {
    const { bridge, user } = setup();
    await waitFor(() => expect(registrations(bridge)).toHaveLength(1));
    await user.click(screen.getByRole("button", { name: "Capture" }));
    await user.click(screen.getByRole("button", { name: "Save" }));
    expect(screen.getByRole("button", { name: "Save" })).toBeVisible();
    expect(field().value).toBe("Listening for keys...");

    press({ key: "x", altKey: true });
    await user.click(screen.getByRole("button", { name: "Cancel" }));
    expect(field().value).toBe("Super+Ctrl+Alt+T");
    expect(registrations(bridge)).toHaveLength(1);
  });
});

describe("the stored shortcut", () => {
  it("is registered when the tab is shown", async () => {
    const { bridge } = setup();
    await waitFor(() =>
      expect(registrations(bridge)).toEqual(["Super+Ctrl+Alt+T"]),
    );
  });

  it.each(["", "   "])("is not registered when it is %j", async (text) => {
    storeSettings({ shortcuts: { openAppAndFocusToday: text } });
    const { bridge } = setup();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(registrations(bridge)).toEqual([]);
    expect(field().value).toBe(text);
    expect(field()).toHaveAttribute("placeholder", "No shortcut set");
  });

  it("logs a rejected registration and tells the user nothing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    // Any toast raised now would replace this one.
    act(() => void toast({ title: "Earlier news" }));
    setup(() => {
      throw "bridge down";
    });
    await waitFor(() =>
      expect(error).toHaveBeenCalledWith(
        "Failed to register existing shortcut:",
        "bridge down",
      ),
    );
    expect(screen.getByText("Earlier news")).toBeVisible();
  });
});

describe("typing a shortcut by hand", () => {
  async function typeAfterEscape(text: string) {
    const context = setup();
    await context.user.click(field());
    press({ key: "Escape" });
    await context.user.clear(field());
    if (text) await context.user.type(field(), text);
    return context;
  }

  it("stores each text that names a modifier, and registers it", async () => {
    const { bridge } = await typeAfterEscape("Alt+J");
    expect(storedSettings().shortcuts.openAppAndFocusToday).toBe("Alt+J");
    await waitFor(() => expect(registrations(bridge)).toContain("Alt+J"));
    // The bare letters typed on the way ("A", "Al") were never registered.
    expect(registrations(bridge)).toEqual(
      expect.not.arrayContaining(["A", "Al"]),
    );
  });

  it.each(["J", "F5", "a+b"])(
    "refuses %j, which names no modifier",
    async (text) => {
      const { bridge } = await typeAfterEscape(text);
      expect(field().value).toBe(text);
      expect(screen.getByRole("alert")).toHaveTextContent(
        "Requires at least one modifier key",
      );
      // The cleared field was stored; the bare key was not.
      expect(storedSettings().shortcuts.openAppAndFocusToday).toBe("");
      expect(registrations(bridge)).not.toContain(text);
    },
  );

  it("clears the shortcut when emptied", async () => {
    await typeAfterEscape("");
    expect(storedSettings().shortcuts.openAppAndFocusToday).toBe("");
    await userEvent.setup().tab();
    expect(field().value).toBe("");
    expect(field()).toHaveAttribute("placeholder", "No shortcut set");
  });

  it("starts from the empty field once cleared, and says why the back end refuses a typed text", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    storeSettings({ shortcuts: { openAppAndFocusToday: "" } });
    const { bridge, user } = setup(({ shortcut }) =>
      shortcut === "Ctrl+Alt+J" || shortcut === "Ctrl+Alt+K"
        ? accept({ shortcut })
        : {
            success: false,
            error: "Invalid shortcut format: No key code specified",
            code: "INVALID_SHORTCUT",
          },
    );
    await user.click(field());
    press({ key: "Escape" });
    await user.type(field(), "Ctrl+Alt+J");
    expect(storedSettings().shortcuts.openAppAndFocusToday).toBe("Ctrl+Alt+J");
    await waitFor(() => expect(registrations(bridge)).toContain("Ctrl+Alt+J"));
    expect(screen.queryByRole("alert")).toBeNull();

    await user.type(field(), "+");
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "Failed to register shortcut: Invalid shortcut format: No key code specified",
    );
    expect(field()).toHaveAttribute("aria-invalid", "true");
    await user.type(field(), "{Backspace}{Backspace}K");
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    expect(storedSettings().shortcuts.openAppAndFocusToday).toBe("Ctrl+Alt+K");
  });

  it("stores the AI prompt texts as typed", async () => {
    const { user } = setup();
    const prompt = screen.getByLabelText("AI Prompt 2");
    await user.clear(prompt);
    await user.type(prompt, "Alt+2");
    expect(storedSettings().shortcuts.aiPromptTwo).toBe("Alt+2");
    expect(storedSettings().shortcuts.aiPromptOne).toBe("CmdOrCtrl+Shift+1");
  });
});
