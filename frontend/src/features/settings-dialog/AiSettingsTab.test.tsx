import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { toast } from "@/test/toast";
import { DEFAULT_PROMPT_PRESETS } from "@/shared/settings/presets";
import { type CommandHandler, installFakeBridge, ok } from "@/test/fakeBridge";
import {
  renderWithSettings,
  storeSettings,
  storedSettings,
} from "@/test/settingsHarness";
import { AiSettingsTab } from "./AiSettingsTab";

const KEY_PAGE = "https://aistudio.google.com/app/apikey";

/** The tab over stored AI settings, the keychain answering `hasKey`. */
async function showTab(
  ai: Record<string, unknown> = {},
  handlers: Record<string, CommandHandler> = {},
) {
  storeSettings({ ai });
  const bridge = installFakeBridge({
    ai_key_status: ok({ hasKey: false }),
    ...handlers,
  });
  const view = renderWithSettings(<AiSettingsTab />);
  await act(async () => {});
  return { bridge, view, user: userEvent.setup() };
}

const keyField = () => screen.getByLabelText(/Paste your key here|API Key/);
const saveButton = () =>
  screen.getByRole("button", { name: /Save & Enable AI|Saving/ });
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const openAdvanced = (user: ReturnType<typeof userEvent.setup>) =>
  user.click(button("Advanced Settings"));
const lastToast = () => toast.mock.lastCall?.[0];

describe("the key", () => {
  it("shows how to get a key until the keychain says one is stored", async () => {
    let answer!: (hasKey: boolean) => void;
    const { bridge } = await showTab(
      {},
      {
        ai_key_status: () =>
          new Promise((resolve) => {
            answer = (hasKey) => resolve({ success: true, data: { hasKey } });
          }),
      },
    );
    expect(screen.getByText("Get Started with AI")).toBeVisible();
    expect(screen.getByText("How to get your free API key:")).toBeVisible();
    expect(
      screen.getByText('Click "Create API Key" at the top right'),
    ).toBeVisible();
    expect(keyField()).toHaveAttribute("type", "password");
    expect(keyField()).toHaveAttribute("placeholder", "AIza...");
    expect(saveButton()).toBeDisabled();

    await act(async () => answer(true));
    expect(screen.getByText("AI Ready")).toBeVisible();
    expect(screen.getByText("Using Google Gemini")).toBeVisible();
    // The tab's check turns the stored belief on.
    expect(storedSettings().ai.hasSavedKey).toBe(true);
    expect(bridge.calls.filter((c) => c.cmd === "ai_key_status")).toHaveLength(
      1,
    );
  });

  it("never turns hasSavedKey off, and only logs a failed check", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await showTab({ enabled: true, hasSavedKey: true });
    expect(screen.getByText("Get Started with AI")).toBeVisible();
    expect(storedSettings().ai.hasSavedKey).toBe(true);

    await showTab(
      {},
      { ai_key_status: () => ({ success: false, error: "locked" }) },
    );
    expect(error).toHaveBeenCalledWith(
      "[AiSettings] Failed to check key status:",
      expect.objectContaining({ message: "locked" }),
    );
    expect(screen.getAllByText("Get Started with AI")).toHaveLength(2);
    error.mockRestore();
  });

  it("saves the key as typed, switches AI on and empties the field", async () => {
    let stored!: () => void;
    const { bridge, user } = await showTab(
      {},
      {
        ai_save_api_key: () =>
          new Promise((resolve) => {
            stored = () => resolve({ success: true, data: { saved: true } });
          }),
      },
    );
    await user.type(keyField(), "AIza-1 ");
    await user.click(saveButton());
    expect(saveButton()).toHaveTextContent("Saving...");
    expect(saveButton()).toBeDisabled();
    await act(async () => stored());

    expect(bridge.calls.find((c) => c.cmd === "ai_save_api_key")!.args).toEqual(
      { apiKey: "AIza-1 " },
    );
    expect(lastToast()).toEqual({
      title: "Success",
      description: "API key saved securely. AI features are now enabled!",
    });
    expect(storedSettings().ai).toMatchObject({
      enabled: true,
      hasSavedKey: true,
    });
    expect(JSON.stringify(storedSettings())).not.toContain("AIza-1");
    expect(screen.getByText("AI Ready")).toBeVisible();
    expect(screen.getByRole("switch", { name: "AI features" })).toBeChecked();
  });

  it("refuses a key of blanks", async () => {
    const { user } = await showTab();
    await user.type(keyField(), "   ");
    expect(saveButton()).toBeDisabled();
  });

  it.each([
    [
      "the keychain's text",
      () => ({
        success: false,
        code: "KEY_SAVE_ERROR",
        error: "Keychain error: locked",
      }),
      "Keychain error: locked",
    ],
    [
      "the client's fallback",
      () => ({ success: false }),
      "Failed to save API key",
    ],
    [
      "Unknown error",
      () => {
        throw "";
      },
      "Unknown error",
    ],
  ])(
    "a failed save shows %s and keeps the key typed",
    async (_case, handler, text) => {
      const { user } = await showTab({}, { ai_save_api_key: handler });
      await user.type(keyField(), "AIza-2");
      await user.click(saveButton());
      expect(lastToast()).toEqual({
        title: "Failed to Save Key",
        description: text,
        variant: "destructive",
      });
      expect(keyField()).toHaveValue("AIza-2");
      expect(saveButton()).toBeEnabled();
      expect(storedSettings().ai.enabled).toBe(false);
    },
  );

  it("Clear Setup removes the key and switches AI off; a failure says why", async () => {
    const { user, bridge } = await showTab(
      { enabled: true, hasSavedKey: true },
      {
        ai_key_status: ok({ hasKey: true }),
        ai_clear_api_key: () => ({
          success: false,
          code: "KEY_CLEAR_ERROR",
          error: "Keychain error: busy",
        }),
      },
    );
    await user.click(button("Clear Setup"));
    expect(lastToast()).toEqual({
      title: "Failed to Clear Key",
      description: "Keychain error: busy",
      variant: "destructive",
    });
    expect(screen.getByText("AI Ready")).toBeVisible();

    bridge.handle("ai_clear_api_key", ok({ cleared: true }));
    await user.click(button("Clear Setup"));
    expect(lastToast()).toEqual({
      title: "API Key Cleared",
      description: "Your API key has been removed",
    });
    expect(storedSettings().ai).toMatchObject({
      enabled: false,
      hasSavedKey: false,
    });
    expect(screen.getByText("Get Started with AI")).toBeVisible();
  });

  it("the switch turns AI on and off", async () => {
    const { user } = await showTab(
      { enabled: true, hasSavedKey: true },
      { ai_key_status: ok({ hasKey: true }) },
    );
    await user.click(screen.getByRole("switch", { name: "AI features" }));
    expect(storedSettings().ai.enabled).toBe(false);
  });

  it("opens the key page, and names it when the call is refused", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { user, bridge } = await showTab(
      {},
      { open_url: () => ({ success: false }) },
    );
    await user.click(button("Get Your Free API Key"));
    expect(bridge.calls.at(-1)).toEqual({
      cmd: "open_url",
      args: { url: KEY_PAGE },
    });
    expect(toast).not.toHaveBeenCalled();

    bridge.handle("open_url", () => {
      throw "no opener";
    });
    await user.click(button("Get Your Free API Key"));
    await waitFor(() =>
      expect(lastToast()).toEqual({
        title: "Failed to open link",
        description: `Please visit: ${KEY_PAGE}`,
        variant: "destructive",
      }),
    );
    expect(error).toHaveBeenCalledWith("Failed to open URL:", "no opener");
    error.mockRestore();
  });
});

describe("Advanced Settings", () => {
  const provider = () =>
    screen.getByLabelText<HTMLSelectElement>("AI Provider");
  const model = () => screen.getByLabelText<HTMLSelectElement>("Model");
  const options = (select: HTMLSelectElement) =>
    [...select.options].map((o) => o.textContent);

  it("offers the providers in order, each choice starting on its first model", async () => {
    const { user } = await showTab();
    await openAdvanced(user);
    expect(options(provider())).toEqual([
      "OpenAI",
      "Anthropic Claude",
      "Google Gemini",
      "xAI Grok",
      "Mistral AI",
      "OpenAI-Compatible API",
    ]);
    for (const [choice, first, count] of [
      ["openai-compatible", "custom-model", 1],
      ["grok", "grok-4-fast-reasoning", 2],
      ["claude", "claude-sonnet-4-5-20250929", 4],
      ["mistral", "mistral-large-latest", 4],
      ["openai", "gpt-4o", 5],
      ["gemini", "gemini-2.5-flash", 5],
    ] as const) {
      await user.selectOptions(provider(), choice);
      expect(storedSettings().ai).toMatchObject({
        provider: choice,
        model: first,
      });
      expect(model().options).toHaveLength(count);
    }
    await user.selectOptions(model(), "gemini-2.5-pro");
    expect(storedSettings().ai.model).toBe("gemini-2.5-pro");
  });

  it("moves OpenAI to Gemini at the first opening only, once per showing", async () => {
    const { user, view } = await showTab({ provider: "openai", model: "o1" });
    await openAdvanced(user);
    expect(storedSettings().ai).toMatchObject({
      provider: "gemini",
      model: "gemini-2.5-flash",
    });
    await user.selectOptions(provider(), "openai");
    await openAdvanced(user);
    await openAdvanced(user);
    expect(storedSettings().ai.provider).toBe("openai");

    view.unmount();
    const again = await showTab(storedSettings().ai);
    await openAdvanced(again.user);
    expect(storedSettings().ai.provider).toBe("gemini");
  });

  it("keeps a base URL for the compatible provider alone, stored while hidden", async () => {
    const { user } = await showTab();
    await openAdvanced(user);
    expect(screen.queryByLabelText("Base URL")).toBeNull();
    await user.selectOptions(provider(), "openai-compatible");
    await user.type(screen.getByLabelText("Base URL"), "http://127.0.0.1:9/v1");
    expect(storedSettings().ai.baseUrl).toBe("http://127.0.0.1:9/v1");

    await user.selectOptions(provider(), "grok");
    expect(screen.queryByLabelText("Base URL")).toBeNull();
    expect(storedSettings().ai.baseUrl).toBe("http://127.0.0.1:9/v1");
    await user.selectOptions(provider(), "openai-compatible");
    await user.clear(screen.getByLabelText("Base URL"));
    expect(storedSettings().ai.baseUrl).toBe("");
  });

  it("names the provider and the model in the ready card while open", async () => {
    const { user } = await showTab(
      {
        hasSavedKey: true,
        provider: "claude",
        model: "claude-3-5-haiku-20241022",
      },
      { ai_key_status: ok({ hasKey: true }) },
    );
    expect(screen.getByText("Using Anthropic Claude")).toBeVisible();
    await openAdvanced(user);
    expect(
      screen.getByText("Anthropic Claude", { selector: "p" }),
    ).toBeVisible();
    expect(screen.getByText("Model: Claude 3.5 Haiku (Fast)")).toBeVisible();
    await user.selectOptions(provider(), "mistral");
    expect(
      screen.getByText("Model: Mistral Large (Recommended)"),
    ).toBeVisible();
  });

  it("reads a provider it does not know as OpenAI, offering OpenAI's models", async () => {
    const { user } = await showTab(
      { hasSavedKey: true, provider: "ollama", model: "llama3" },
      { ai_key_status: ok({ hasKey: true }) },
    );
    await openAdvanced(user);
    expect(screen.getByText("OpenAI", { selector: "p" })).toBeVisible();
    expect(options(model())).toEqual([
      "GPT-4o (Recommended)",
      "GPT-4o Mini (Fast & Affordable)",
      "o1 (Advanced Reasoning)",
      "o1 Mini (Reasoning)",
      "GPT-4 Turbo",
    ]);
    // The stored model is no choice of the list, so no model line shows.
    expect(screen.queryByText(/^Model: /)).toBeNull();
    expect(storedSettings().ai).toMatchObject({
      provider: "ollama",
      model: "llama3",
    });
  });

  it("edits each preset in place, stores it at once, and Reset brings back the default", async () => {
    const { user } = await showTab();
    await openAdvanced(user);
    expect(
      screen.getByText("Customize the AI prompts available in Zen Mode"),
    ).toBeVisible();
    const label2 = screen.getByLabelText("Prompt 2 label");
    await user.clear(label2);
    await user.type(label2, "Gist");
    const mode3 = screen.getByLabelText<HTMLSelectElement>("Output Mode", {
      selector: "#prompt-3-mode",
    });
    expect(mode3).toHaveValue("replace");
    expect(
      screen.getAllByText("AI output will replace the entire journal content"),
    ).toHaveLength(2);
    await user.selectOptions(mode3, "append");
    await user.type(screen.getByLabelText("Prompt 3 template"), " Be brief.");

    const prompts = storedSettings().ai.prompts;
    expect(prompts[0]).toEqual(DEFAULT_PROMPT_PRESETS[0]);
    expect(prompts[1]).toEqual({ ...DEFAULT_PROMPT_PRESETS[1], label: "Gist" });
    expect(prompts[2]).toEqual({
      ...DEFAULT_PROMPT_PRESETS[2],
      template: `${DEFAULT_PROMPT_PRESETS[2].template} Be brief.`,
      outputMode: "append",
    });

    const resets = screen.getAllByRole("button", { name: "Reset" });
    await user.click(resets[2]);
    expect(storedSettings().ai.prompts[2]).toEqual(DEFAULT_PROMPT_PRESETS[2]);
    expect(storedSettings().ai.prompts[1].label).toBe("Gist");
  });

  it("shows a preset without a mode as appending, and stored presets past the third without Reset", async () => {
    const extra = { id: "x", label: "Extra", template: "t" };
    const { user } = await showTab({
      prompts: [...DEFAULT_PROMPT_PRESETS, extra],
    });
    await openAdvanced(user);
    expect(screen.getByText("Prompt 4")).toBeVisible();
    expect(
      screen.getByLabelText("Output Mode", { selector: "#prompt-4-mode" }),
    ).toHaveValue("append");
    expect(screen.getAllByRole("button", { name: "Reset" })[3]).toBeDisabled();
  });
});
