import { act, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it, vi } from "vitest";
import { toast } from "@/lib/toast";
import { type CommandHandler, installFakeBridge } from "@/test/fakeBridge";
import { renderWithSettings } from "@/test/settingsHarness";
import { RELOAD_DELAY_MS } from "@/shared/journal/journalImport";
import { ImportExportTab } from "./ImportExportTab";

const reloadPage = vi.hoisted(() => vi.fn());
vi.mock("@/lib/page", () => ({ reloadPage }));

function setup(handlers: Record<string, CommandHandler> = {}) {
  const bridge = installFakeBridge({
    ...handlers,
  });
  renderWithSettings(<ImportExportTab />);
  return { bridge, user: userEvent.setup() };
}

const exportButton = () =>
  screen.getByRole("button", { name: "Create Encrypted Backup" });
const importButton = () =>
  screen.getByRole("button", { name: "Select Backup File & Import" });

async function openView(
  user: ReturnType<typeof userEvent.setup>,
  name: RegExp,
) {
  await user.click(screen.getByRole("button", { name }));
}

afterEach(() => {
  vi.useRealTimers();
  reloadPage.mockReset();
});

describe("export", () => {
  it.each([
    ["", true],
    ["   ", true],
    [" a", false],
  ])(
    "with passphrase %j the button is disabled: %s",
    async (text, disabled) => {
      const { user } = setup();
      await openView(user, /^Export/);
      if (text)
        await user.type(screen.getByLabelText(/Encryption Passphrase/), text);
      if (disabled) expect(exportButton()).toBeDisabled();
      else expect(exportButton()).toBeEnabled();
    },
  );

  it("sends the passphrase untrimmed, shows the path and empties the field", async () => {
    const { bridge, user } = setup({
      database_export_encrypted: () => ({
        success: true,
        data: { path: "/home/me/journal.tavrin.enc" },
      }),
    });
    await openView(user, /^Export/);
    const field = screen.getByLabelText(/Encryption Passphrase/);
    expect(field).toHaveAttribute("type", "password");
    await user.type(field, " open sesame ");
    await user.click(exportButton());

    await screen.findByText("Database exported");
    expect(
      screen.getByText(
        "Your encrypted database has been exported to /home/me/journal.tavrin.enc",
      ),
    ).toBeVisible();
    expect(bridge.calls.at(-1)).toEqual({
      cmd: "database_export_encrypted",
      args: { passphrase: " open sesame " },
    });
    expect(field).toHaveValue("");
  });

  it.each([
    [
      "a cancelled save dialog",
      () => ({
        success: false,
        error: "Export cancelled",
        code: "EXPORT_CANCELLED",
      }),
      null,
    ],
    [
      "a failed export",
      () => ({ success: false, error: "Failed to write backup: disk full" }),
      "Failed to write backup: disk full",
    ],
    [
      "a rejected call",
      () => {
        throw "no bridge";
      },
      "Unknown error",
    ],
  ] as Array<[string, CommandHandler, string | null]>)(
    "keeps the passphrase after %s",
    async (_, handler, description) => {
      // Any toast raised by the export would replace this one.
      act(() => void toast({ title: "Earlier news" }));
      const { bridge, user } = setup({ database_export_encrypted: handler });
      await openView(user, /^Export/);
      await user.type(screen.getByLabelText(/Encryption Passphrase/), "pw");
      await user.click(exportButton());
      await vi.waitFor(() =>
        expect(bridge.calls.at(-1)?.cmd).toBe("database_export_encrypted"),
      );

      if (description === null) {
        await new Promise((resolve) => setTimeout(resolve, 20));
        expect(screen.getByText("Earlier news")).toBeVisible();
      } else {
        await screen.findByText("Export failed");
        expect(screen.getByText(description)).toBeVisible();
      }
      expect(screen.getByLabelText(/Encryption Passphrase/)).toHaveValue("pw");
    },
  );
});

describe("import", () => {
  it("imports with the passphrase as typed, then reloads the page after the toast", async () => {
    const { bridge, user } = setup({
      database_import_encrypted: () => ({
        success: true,
        data: { imported: true },
      }),
    });
    await openView(user, /^Import/);
    expect(
      screen.getByText("Warning: This action cannot be undone"),
    ).toBeVisible();
    expect(importButton()).toBeEnabled();
    vi.useFakeTimers({ shouldAdvanceTime: true });
    await user.click(importButton());

    await screen.findByText("Database imported");
    expect(
      screen.getByText(
        "Your database has been imported successfully. The app will reload.",
      ),
    ).toBeVisible();
    expect(bridge.calls.at(-1)).toEqual({
      cmd: "database_import_encrypted",
      args: { passphrase: "" },
    });
    act(() => vi.advanceTimersByTime(RELOAD_DELAY_MS - 100));
    expect(reloadPage).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(100));
    expect(reloadPage).toHaveBeenCalledTimes(1);
  });

  it.each([
    [
      "a cancel or a No",
      () => ({
        success: false,
        error: "Import cancelled",
        code: "IMPORT_CANCELLED",
      }),
      null,
    ],
    [
      "an encrypted file without a passphrase",
      () => ({
        success: false,
        error: "Passphrase is required for encrypted files",
        code: "INVALID_INPUT",
      }),
      "Passphrase is required for encrypted files",
    ],
    [
      "a rejected call",
      () => {
        throw new Error("worker pool stopped");
      },
      "worker pool stopped",
    ],
    ["an answer without imported", () => ({ success: true, data: {} }), null],
  ] as Array<[string, CommandHandler, string | null]>)(
    "neither reloads nor forgets the passphrase after %s",
    async (_, handler, description) => {
      act(() => void toast({ title: "Earlier news" }));
      const { bridge, user } = setup({ database_import_encrypted: handler });
      await openView(user, /^Import/);
      await user.type(screen.getByLabelText(/Decryption Passphrase/), "pw");
      await user.click(importButton());
      await vi.waitFor(() =>
        expect(bridge.calls.at(-1)?.args).toEqual({ passphrase: "pw" }),
      );

      if (description === null) {
        await new Promise((resolve) => setTimeout(resolve, 20));
        expect(screen.getByText("Earlier news")).toBeVisible();
      } else {
        await screen.findByText("Import failed");
        expect(screen.getByText(description)).toBeVisible();
      }
      expect(screen.getByLabelText(/Decryption Passphrase/)).toHaveValue("pw");
      expect(reloadPage).not.toHaveBeenCalled();
    },
  );
});

it("keeps both passphrases while moving between the chooser and the views", async () => {
  const { user } = setup();
  await openView(user, /^Export/);
  await user.type(screen.getByLabelText(/Encryption Passphrase/), "out");
  await user.click(screen.getByRole("button", { name: "← Back" }));
  await openView(user, /^Import/);
  await user.type(screen.getByLabelText(/Decryption Passphrase/), "in");
  await user.click(screen.getByRole("button", { name: "← Back" }));

  await openView(user, /^Export/);
  expect(screen.getByLabelText(/Encryption Passphrase/)).toHaveValue("out");
  await user.click(screen.getByRole("button", { name: "← Back" }));
  await openView(user, /^Import/);
  expect(screen.getByLabelText(/Decryption Passphrase/)).toHaveValue("in");
});
