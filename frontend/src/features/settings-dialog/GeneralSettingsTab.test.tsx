import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { type CommandHandler, installFakeBridge, ok } from "@/test/fakeBridge";
import {
  renderWithSettings,
  storeSettings,
  storedSettings,
} from "@/test/settingsHarness";
import { GeneralSettingsTab } from "./GeneralSettingsTab";

function setup(autostart: CommandHandler = ok({ enabled: false })) {
  const bridge = installFakeBridge({
    get_autostart_enabled: autostart,
  });
  const view = renderWithSettings(<GeneralSettingsTab />);
  return { bridge, view, user: userEvent.setup() };
}

const toggle = (name: string) => screen.getByRole("switch", { name });

afterEach(() => {
  vi.restoreAllMocks();
});

describe("display settings", () => {
  it.each([
    ["Start week on Monday", ["weekStartsOnMonday"]],
    ["Focus on Today at startup", ["focusOnTodayAtStartup"]],
    ["Use monochrome icons", ["useMonochromeIcons"]],
    ["Gratitude", ["fieldVisibility", "gratitude"]],
    ["Memory", ["fieldVisibility", "memory"]],
    ["Accomplishments", ["fieldVisibility", "accomplishments"]],
  ])(
    "%s flips from its label, alone, is saved and survives a reload",
    async (label, path) => {
      const { view, user } = setup();
      type Tree = Record<string, unknown>;
      const at = (tree: Tree, keys: string[]) =>
        keys.reduce<unknown>((o, key) => (o as Tree)[key], tree);
      const before = storedSettings() as unknown as Tree;
      const value = at(before, path) as boolean;

      await user.click(screen.getByText(label));
      const expected = structuredClone(before);
      (at(expected, path.slice(0, -1)) as Tree)[path[path.length - 1]] = !value;
      expect(storedSettings()).toEqual(expected);
      expect(toggle(label)).toHaveAttribute("aria-checked", String(!value));

      view.unmount();
      setup();
      expect(toggle(label)).toHaveAttribute("aria-checked", String(!value));
    },
  );

  it("shows the colour picker only with monochrome icons, ticking the stored colour", async () => {
    const { view, user } = setup();
    expect(screen.queryByText("Primary Color")).toBeNull();
    expect(screen.getByText("🏆")).toBeInTheDocument();

    await user.click(toggle("Use monochrome icons"));
    expect(screen.getByText("Primary Color")).toBeVisible();
    expect(screen.queryByText("🏆")).toBeNull();
    expect(screen.getByRole("button", { name: "Gold" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
    expect(screen.getAllByRole("button", { pressed: true })).toHaveLength(1);

    await user.click(screen.getByRole("button", { name: "Teal" }));
    expect(storedSettings().primaryColor).toBe("teal");
    view.unmount();
    setup();
    expect(screen.getByRole("button", { name: "Teal" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
  });

  it("reflects a change made elsewhere at once", async () => {
    storeSettings({ fieldVisibility: { memory: false } });
    setup();
    expect(toggle("Memory")).toHaveAttribute("aria-checked", "false");
    expect(toggle("Gratitude")).toHaveAttribute("aria-checked", "true");
  });
});

describe("launch at login", () => {
  it("is disabled until read, then shows the service's state", async () => {
    let answer: (value: unknown) => void = () => {};
    setup(() => new Promise((resolve) => (answer = resolve)));
    expect(toggle("Start at login")).toBeDisabled();
    await act(async () => answer({ success: true, data: { enabled: true } }));
    expect(toggle("Start at login")).toBeEnabled();
    expect(toggle("Start at login")).toHaveAttribute("aria-checked", "true");
  });

  it("stays usable and off when the state cannot be read", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    setup(() => ({
      success: false,
      error: "Failed to check autostart status: no home",
      code: "AUTOSTART_CHECK_ERROR",
    }));
    await waitFor(() => expect(toggle("Start at login")).toBeEnabled());
    expect(toggle("Start at login")).toHaveAttribute("aria-checked", "false");
    expect(error).toHaveBeenCalledWith(
      "Failed to load autostart status:",
      expect.objectContaining({
        message: "Failed to check autostart status: no home",
      }),
    );
  });

  it("turns on and off with the matching toasts", async () => {
    const { bridge, user } = setup();
    bridge.handle("set_autostart_enabled", (args) => ({
      success: true,
      data: { enabled: args.enabled },
    }));
    await waitFor(() => expect(toggle("Start at login")).toBeEnabled());

    await user.click(toggle("Start at login"));
    await screen.findByText("Autostart enabled");
    expect(
      screen.getByText("Tavrin will now start automatically when you log in"),
    ).toBeVisible();
    expect(toggle("Start at login")).toHaveAttribute("aria-checked", "true");

    await user.click(screen.getByText("Start at login"));
    await screen.findByText("Autostart disabled");
    expect(
      screen.getByText("Tavrin will no longer start automatically"),
    ).toBeVisible();
    expect(toggle("Start at login")).toHaveAttribute("aria-checked", "false");
    expect(
      bridge.calls.filter((c) => c.cmd === "set_autostart_enabled"),
    ).toEqual([
      { cmd: "set_autostart_enabled", args: { enabled: true } },
      { cmd: "set_autostart_enabled", args: { enabled: false } },
    ]);
  });

  it.each([
    [
      "a failed envelope",
      () => ({
        success: false,
        error: "Failed to enable autostart: read-only folder",
        code: "AUTOSTART_ENABLE_ERROR",
      }),
      "Failed to enable autostart: read-only folder",
    ],
    [
      "a rejected call",
      () => {
        throw "bridge gone";
      },
      "Unknown error",
    ],
  ] as Array<[string, CommandHandler, string]>)(
    "keeps the switch where it was after %s",
    async (_, handler, description) => {
      const { bridge, user } = setup();
      bridge.handle("set_autostart_enabled", handler);
      await waitFor(() => expect(toggle("Start at login")).toBeEnabled());
      await user.click(toggle("Start at login"));
      await screen.findByText("Failed to update autostart");
      expect(screen.getByText(description)).toBeVisible();
      expect(toggle("Start at login")).toHaveAttribute("aria-checked", "false");
    },
  );
});
