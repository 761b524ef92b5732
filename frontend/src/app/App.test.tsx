import { StrictMode } from "react";
import {
  act,
  cleanup,
  fireEvent,
  render,
  screen,
  within,
} from "@testing-library/react";
import {
  afterEach,
  beforeEach,
  describe,
  expect,
  it,
  vi,
  onTestFinished,
} from "vitest";
import { formatLongDay } from "@/lib/dates";
import { resumeDaySaves } from "@/shared/journal/daySaver";
import { storeSettings } from "@/test/settingsHarness";
import { tick } from "@/test/clock";
import { type JournalStore, installJournalStore } from "@/test/journalStore";
import { IMPORT_CONFIRMATION } from "./importOpenedFile";
import { Root } from "./Root";

const reloadPage = vi.hoisted(() => vi.fn());
vi.mock("@/lib/page", () => ({ reloadPage }));

const TODAY = "2025-03-10";

let store: JournalStore;
let confirm: ReturnType<typeof vi.fn>;

function settingsWith(extra: Record<string, unknown> = {}) {
  storeSettings({
    usageTracking: {
      hasCompletedOnboarding: true,
      hasShownRatingPrompt: true,
      firstLaunchDate: TODAY,
    },
    shortcuts: { openAppAndFocusToday: "" },
    ...extra,
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2025, 2, 10, 12, 0));
  reloadPage.mockReset();
  store = installJournalStore();
  store.bridge.handle("auth_check_configured", () => ({
    success: true,
    data: { configured: false },
  }));
  store.bridge.handle("focus_window", () => ({ success: true, data: null }));
  store.bridge.handle("register_global_shortcut", ({ shortcut }) => ({
    success: true,
    data: { message: "Global shortcut registered successfully", shortcut },
  }));
  confirm = vi.fn(() => true);
  window.confirm = confirm as typeof window.confirm;
  vi.spyOn(console, "log").mockImplementation(() => {});
  settingsWith();
});

afterEach(async () => {
  // Unmounted while the bridge is still there, so subscriptions end quietly.
  cleanup();
  await tick(0);
  // A successful import leaves saving stopped until the page reloads.
  resumeDaySaves();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function renderApp() {
  const view = render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
  await tick(0);
  return view;
}

const callsOf = (cmd: string) =>
  store.bridge.calls.filter((c) => c.cmd === cmd);
const listens = (name: string) =>
  store.bridge.messages.filter((m) => m === JSON.stringify({ listen: name }));
const zenWriter = () =>
  document.querySelector<HTMLElement>("[data-zen-writer]");
const zenText = () =>
  within(zenWriter()!).getByRole("textbox", { name: "Journal" });
const key = (init: Parameters<typeof fireEvent.keyDown>[1]) =>
  fireEvent.keyDown(document.activeElement ?? document.body, init);
const tab = (name: string) =>
  fireEvent.click(screen.getByRole("button", { name: new RegExp(name) }));
const todayJournal = () =>
  screen.getByRole("textbox", { name: /Write about your day/ });

/** The page on Today, with the day's journal opened in the zen writer. */
async function openZenOnToday(journal: string) {
  store.entries.set(TODAY, { journal });
  await renderApp();
  tab("Today");
  await tick(0);
  fireEvent.focus(todayJournal());
  await tick(0);
}

describe("screen choice", () => {
  it("shows only the lock screen until unlocked, then the journal and the tour", async () => {
    settingsWith({ usageTracking: { hasCompletedOnboarding: false } });
    store.bridge.handle("auth_check_configured", () => ({
      success: true,
      data: { configured: true },
    }));
    store.bridge.handle("auth_unlock", () => ({
      success: true,
      data: { unlocked: true },
    }));
    store.entries.set(TODAY, { journal: "Secret" });
    render(
      <StrictMode>
        <Root />
      </StrictMode>,
    );
    expect(screen.getByText("Loading...")).toBeVisible();
    await tick(0);

    expect(screen.getByText("Unlock Tavrin")).toBeVisible();
    expect(screen.queryByRole("heading", { name: "Tavrin" })).toBeNull();
    expect(screen.queryByRole("dialog", { name: "Welcome" })).toBeNull();
    expect(callsOf("entries_get_all_for_search").length).toBeGreaterThan(0);

    fireEvent.click(
      screen.getByRole("button", { name: "Unlock with Touch ID" }),
    );
    await tick(0);
    expect(screen.getByRole("heading", { name: "Tavrin" })).toBeVisible();
    expect(screen.getByRole("dialog", { name: "Welcome" })).toBeVisible();
  });

  it("a failed unlock keeps the lock screen and its toast", async () => {
    store.bridge.handle("auth_check_configured", () => ({
      success: true,
      data: { configured: true },
    }));
    store.bridge.handle("auth_unlock", () => ({
      success: false,
      error: "Biometric authentication failed: Request dismissed",
      code: "AUTH_FAILED",
    }));
    await renderApp();
    fireEvent.click(
      screen.getByRole("button", { name: "Unlock with Touch ID" }),
    );
    await tick(0);
    expect(screen.getByText("Authentication Failed")).toBeVisible();
    expect(screen.getByText("Unlock Tavrin")).toBeVisible();
  });

  it("without a lock the journal opens on the calendar, with line icons when asked", async () => {
    settingsWith({ useMonochromeIcons: true });
    await renderApp();
    expect(screen.getByRole("heading", { name: "Tavrin" })).toBeVisible();
    expect(
      screen.getByText("Track your daily journaling progress"),
    ).toBeVisible();
    for (const label of ["Calendar", "Today", "Explore"]) {
      const button = screen.getByRole("button", { name: label });
      expect(button.querySelector("svg")).not.toBeNull();
    }
  });
});

describe("icons", () => {
  it("monochrome icons switched on in the settings take the place of the emoji", async () => {
    store.bridge.handle("get_autostart_enabled", () => ({
      success: true,
      data: { enabled: false },
    }));
    await renderApp();
    tab("Today");
    await tick(0);
    const gratitudeCard = () =>
      screen.getByRole("heading", { name: "Gratitude" }).parentElement!;
    expect(gratitudeCard()).toHaveTextContent("🙏");
    expect(screen.getByRole("button", { name: /Today/ })).toHaveTextContent(
      "✨",
    );

    fireEvent.click(screen.getByRole("button", { name: "Open settings" }));
    fireEvent.click(
      screen.getByRole("switch", { name: "Use monochrome icons" }),
    );
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    await tick(0);

    expect(gratitudeCard()).not.toHaveTextContent("🙏");
    expect(gratitudeCard().querySelector("svg")).toBeVisible();
    const today = screen.getByRole("button", { name: "Today" });
    expect(today).not.toHaveTextContent("✨");
    expect(today.querySelector("svg")).toBeVisible();
  });
});

describe("quick access", () => {
  it("answers each event once and brings Today forward in zen", async () => {
    settingsWith({ shortcuts: { openAppAndFocusToday: " Ctrl+Shift+J" } });
    store.entries.set(TODAY, { journal: "Morning pages" });
    await renderApp();
    expect(callsOf("register_global_shortcut").at(-1)!.args).toEqual({
      shortcut: " Ctrl+Shift+J",
    });
    expect(listens("quick-journal-access")).toHaveLength(1);

    // One keystroke: a press and a release.
    act(() => store.bridge.emit("quick-journal-access", null));
    act(() => store.bridge.emit("quick-journal-access", null));
    await tick(0);
    expect(callsOf("focus_window")).toHaveLength(2);
    await tick(400);

    expect(
      screen.getByRole("heading", { name: formatLongDay(TODAY) }),
    ).toBeVisible();
    expect(zenText()).toHaveValue("Morning pages");
    expect(document.activeElement).toBe(zenText());
  });

  it("a blank shortcut registers nothing and hears no event", async () => {
    settingsWith({ shortcuts: { openAppAndFocusToday: "  " } });
    await renderApp();
    expect(callsOf("register_global_shortcut")).toHaveLength(0);
    expect(listens("quick-journal-access")).toHaveLength(0);
    act(() => store.bridge.emit("quick-journal-access", null));
    await tick(400);
    expect(callsOf("focus_window")).toHaveLength(0);
    expect(zenWriter()).toBeNull();
  });

  it("a refused focus call leaves the view as it is", async () => {
    settingsWith({ shortcuts: { openAppAndFocusToday: "Ctrl+Shift+J" } });
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    store.bridge.handle("focus_window", () => {
      throw new Error("no window");
    });
    await renderApp();
    act(() => store.bridge.emit("quick-journal-access", null));
    await tick(400);
    expect(error).toHaveBeenCalledWith(
      "Failed to handle global shortcut:",
      expect.objectContaining({ message: "no window" }),
    );
    expect(
      screen.getByText("Track your daily journaling progress"),
    ).toBeVisible();
    expect(zenWriter()).toBeNull();
  });
});

describe("file opened", () => {
  const PATH = "/home/me/backup.tavrin";
  const open = async () => {
    act(() => store.bridge.emit("tavrin-file-opened", PATH));
    await tick(0);
  };

  it("declining the import sends nothing", async () => {
    confirm.mockReturnValue(false);
    await renderApp();
    await open();
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(confirm).toHaveBeenCalledWith(IMPORT_CONFIRMATION);
    expect(callsOf("database_import_from_path")).toHaveLength(0);
  });

  it("imports on confirmation and reloads 1,500 ms later", async () => {
    store.bridge.handle("database_import_from_path", ({ filePath }) => ({
      success: true,
      data: { imported: true, path: filePath },
    }));
    await renderApp();
    await open();
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(callsOf("database_import_from_path").map((c) => c.args)).toEqual([
      { filePath: PATH },
    ]);
    expect(screen.getByText("Database imported")).toBeVisible();
    expect(
      screen.getByText(
        "Your database has been imported successfully. The app will reload.",
      ),
    ).toBeVisible();
    await tick(1499);
    expect(reloadPage).not.toHaveBeenCalled();
    await tick(1);
    expect(reloadPage).toHaveBeenCalledTimes(1);
  });

  it.each([
    [
      "an error answer",
      () => ({
        success: false,
        error: "invalid gzip header",
        code: "IMPORT_ERROR",
      }),
      "invalid gzip header",
    ],
    [
      "a rejected call",
      () => {
        throw new Error("Missing argument filePath");
      },
      "Missing argument filePath",
    ],
    [
      "a rejection without an error object",
      () => {
        throw "gone";
      },
      "Unknown error",
    ],
  ])("reports %s and does not reload", async (_name, handler, text) => {
    store.bridge.handle("database_import_from_path", handler);
    await renderApp();
    await open();
    expect(screen.getByText("Import failed")).toBeVisible();
    expect(screen.getByText(text)).toBeVisible();
    await tick(3000);
    expect(reloadPage).not.toHaveBeenCalled();
  });

  it("typing waiting to be saved is not written over the imported journal", async () => {
    let finishImport: (answer: unknown) => void = () => {};
    store.bridge.handle(
      "database_import_from_path",
      () => new Promise((resolve) => (finishImport = resolve)),
    );
    await renderApp();
    tab("Today");
    await tick(0);
    fireEvent.change(screen.getByRole("textbox", { name: "Memory" }), {
      target: { value: "Typed before the import" },
    });
    await open();
    await tick(2500); // the Today view's autosave comes due meanwhile
    finishImport({ success: true, data: { imported: true, path: PATH } });
    await tick(1500);
    expect(reloadPage).toHaveBeenCalledTimes(1);
    expect(store.upserts()).toEqual([]);
  });

  it("after a failed import the waiting change is saved after all", async () => {
    store.bridge.handle("database_import_from_path", () => ({
      success: false,
      error: "invalid gzip header",
      code: "IMPORT_ERROR",
    }));
    await renderApp();
    tab("Today");
    await tick(0);
    fireEvent.change(screen.getByRole("textbox", { name: "Memory" }), {
      target: { value: "Kept" },
    });
    await open();
    await tick(2500);
    expect(store.upserts().map((u) => [u.date, u.memory])).toEqual([
      [TODAY, "Kept"],
    ]);
  });
});

describe("keys of the root screen", () => {
  it("Mod+Shift+T turns a system theme light, then dark", async () => {
    await renderApp();
    key({ key: "T", ctrlKey: true, shiftKey: true });
    expect(localStorage.getItem("journaling-app-theme")).toBe("light");
    key({ key: "T", ctrlKey: true, shiftKey: true });
    expect(localStorage.getItem("journaling-app-theme")).toBe("dark");
    expect(document.documentElement).toHaveClass("dark");
  });

  it("Mod+Shift+Z outside zen opens an empty writer whose text goes nowhere", async () => {
    store.entries.set(TODAY, { journal: "Stored" });
    await renderApp();
    key({ key: "Z", ctrlKey: true, shiftKey: true });
    await tick(0);
    expect(zenText()).toHaveValue("");
    fireEvent.change(zenText(), { target: { value: "Scratch" } });
    await tick(500);
    key({ key: "Z", ctrlKey: true, shiftKey: true });
    await tick(3000);
    expect(zenWriter()).toBeNull();
    expect(store.upserts()).toEqual([]);
    expect(store.entries.get(TODAY)!.journal).toBe("Stored");
  });

  it("zen over Today saves to the day and hands the text back on Escape", async () => {
    await openZenOnToday("Dear");
    fireEvent.change(zenText(), { target: { value: "Dear diary" } });
    await tick(100);
    expect(store.entries.get(TODAY)!.journal).toBe("Dear diary");
    fireEvent.keyDown(zenText(), { key: "Escape" });
    await tick(0);
    expect(zenWriter()).toBeNull();
    expect(todayJournal()).toHaveValue("Dear diary");
    expect(document.activeElement).not.toBe(todayJournal());
  });

  it("a todo added from zen shows in the writer and the focus comes back", async () => {
    await renderApp();
    key({ key: "Z", ctrlKey: true, shiftKey: true });
    await tick(0);
    fireEvent.keyDown(zenText(), {
      key: "Enter",
      ctrlKey: true,
      shiftKey: true,
    });
    const input = screen.getByPlaceholderText("What needs to be done?");
    fireEvent.change(input, { target: { value: "Stretch" } });
    fireEvent.keyDown(input, { key: "Enter" });
    await tick(0);
    expect(screen.queryByPlaceholderText("What needs to be done?")).toBeNull();
    expect(within(zenWriter()!).getByText("○ Stretch")).toBeInTheDocument();
    await tick(100);
    expect(document.activeElement).toBe(zenText());
  });

  it("the search finds text written after start-up", async () => {
    await renderApp();
    const loadsAtStart = callsOf("entries_get_all_for_search").length;
    store.entries.set(TODAY, { memory: "Kayak on the lake" });
    key({ key: "k", ctrlKey: true });
    await tick(0);
    expect(callsOf("entries_get_all_for_search").length).toBe(loadsAtStart + 1);
    fireEvent.change(screen.getByPlaceholderText(/Search/), {
      target: { value: "kayak" },
    });
    await tick(300);
    expect(screen.getByRole("dialog")).toHaveTextContent("Kayak on the lake");
  });

  it.each([
    ["Linux x86_64", "Ctrl+K", "Ctrl+Alt+1/2/3"],
    ["MacIntel", "⌘+K", "⌘⌥+1/2/3"],
  ])("the help on %s names the keys %s and %s", async (platform, k, views) => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
    await renderApp();
    key({ key: "h" });
    const help = screen.getByRole("dialog");
    expect(within(help).getByText("⌨️ Keyboard Shortcuts")).toBeVisible();
    expect(within(help).getAllByText(k)).toHaveLength(2); // the row and the tip
    expect(within(help).getByText(views)).toBeVisible();
  });

  it.each([
    ["Super+Ctrl+Alt+T", "Super+Ctrl+Alt+T"],
    // Stored before the default changed: the same keys, not the terminal key.
    ["CmdOrCtrl+Alt+Ctrl+T", "Super+Ctrl+Alt+T"],
  ])("the help shows the stored chord %s as %s", async (stored, keys) => {
    vi.spyOn(navigator, "platform", "get").mockReturnValue("Linux x86_64");
    settingsWith({ shortcuts: { openAppAndFocusToday: stored } });
    await renderApp();
    key({ key: "h" });
    const help = screen.getByRole("dialog");
    expect(within(help).getByText(keys)).toBeVisible();
    expect(
      within(help).getByText("Open Today in zen mode from anywhere"),
    ).toBeVisible();
    // The in-page keys stay on Control.
    expect(within(help).getAllByText("Ctrl+Shift+Z")).toHaveLength(2);
  });
});

describe("from a search hit to the day", () => {
  const DAY = "2025-03-05";

  async function chooseHit(query: string) {
    key({ key: "k", ctrlKey: true });
    await tick(0);
    fireEvent.change(screen.getByPlaceholderText(/Search/), {
      target: { value: query },
    });
    await tick(300);
    fireEvent.keyDown(screen.getByPlaceholderText(/Search/), { key: "Enter" });
    await tick(0);
  }

  it("opens the entry, and its edit button opens the calendar's editor on that day", async () => {
    store.entries.set(DAY, { memory: "Kayak on the lake" });
    await renderApp();
    tab("Today");
    await tick(0);
    await chooseHit("kayak");
    const detail = screen.getByRole("dialog");
    expect(detail).toHaveTextContent(formatLongDay(DAY));
    expect(detail).toHaveTextContent('Search results for "kayak"');

    const scrolled = vi.fn();
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled(this);
    };
    onTestFinished(() => {
      delete (Element.prototype as Partial<Element>).scrollIntoView;
    });
    fireEvent.click(within(detail).getByRole("button", { name: "Edit entry" }));
    await tick(0);
    expect(screen.queryByRole("dialog")).toBeNull();
    await tick(300);
    const heading = screen.getByRole("heading", { name: formatLongDay(DAY) });
    expect(heading).toBeVisible();
    expect(
      screen.getByText("Track your daily journaling progress"),
    ).toBeVisible();
    // The editor may open below the fold: the page brings it into view.
    expect(scrolled).toHaveBeenCalledOnce();
    expect(scrolled.mock.calls[0][0]).toContainElement(heading);
  });

  it("editing a day of another month shows that month with the day selected", async () => {
    const FAR = "2023-11-05";
    store.entries.set(FAR, { memory: "Canoe on the river" });
    await renderApp();
    await chooseHit("canoe");
    fireEvent.click(
      within(screen.getByRole("dialog")).getByRole("button", {
        name: "Edit entry",
      }),
    );
    await tick(300);
    expect(
      screen.getByRole("heading", { name: "November 2023" }),
    ).toBeVisible();
    expect(document.querySelector(`[data-date="${FAR}"]`)).toHaveAttribute(
      "aria-pressed",
      "true",
    );
    expect(
      screen.getByRole("heading", { name: formatLongDay(FAR) }),
    ).toBeVisible();
  });

  it("a hit whose day has gone says so and opens nothing", async () => {
    store.entries.set(DAY, { memory: "Kayak on the lake" });
    await renderApp();
    store.entries.delete(DAY);
    // The search data of the start still holds the day.
    store.bridge.handle("entries_get_all_for_search", () => ({
      success: true,
      data: [
        {
          entry: {
            id: "gone",
            userId: "u",
            date: DAY,
            gratitudes: null,
            memory: "Kayak on the lake",
            accomplishments: null,
            journal: null,
            createdAt: "",
            updatedAt: "",
            deletedAt: null,
          },
          progress: [],
          todos: [],
        },
      ],
    }));
    await chooseHit("kayak");
    expect(screen.getByText("Entry not found")).toBeVisible();
    expect(
      screen.getByText("Could not load the entry for this date"),
    ).toBeVisible();
  });
});

describe("start-up jump to Today", () => {
  it("opens Today in zen once, not again on coming back", async () => {
    settingsWith({ focusOnTodayAtStartup: true });
    store.entries.set(TODAY, { journal: "From the start" });
    await renderApp();
    await tick(300);
    expect(zenText()).toHaveValue("From the start");
    fireEvent.keyDown(zenText(), { key: "Escape" });
    await tick(0);
    tab("Calendar");
    tab("Today");
    await tick(500);
    expect(zenWriter()).toBeNull();
  });
});

describe("AI keys with the zen writer over Today", () => {
  it("one key press starts one action, in the writer, on the text it shows", async () => {
    settingsWith({ ai: { enabled: true, hasSavedKey: true } });
    store.bridge.handle("ai_key_status", () => ({
      success: true,
      data: { hasKey: true },
    }));
    const answers: Array<(response: string) => void> = [];
    store.bridge.handle(
      "ai_execute_prompt",
      () =>
        new Promise((resolve) =>
          answers.push((response) =>
            resolve({ success: true, data: { response } }),
          ),
        ),
    );
    const aiKey = (code: string) =>
      key({ key: "!", code, ctrlKey: true, shiftKey: true });
    await openZenOnToday("Dear");
    fireEvent.change(zenText(), { target: { value: "Dear diary" } });

    aiKey("Digit1");
    await tick(0);
    expect(callsOf("ai_execute_prompt")).toHaveLength(1);
    expect(callsOf("ai_execute_prompt")[0].args.prompt).toMatch(
      /^Dear diary\n---\n/,
    );
    // While the writer's action runs, neither it nor the view beneath starts another.
    aiKey("Digit2");
    aiKey("Digit4");
    await tick(0);
    expect(callsOf("ai_execute_prompt")).toHaveLength(1);

    await act(async () => answers[0]("Dear diary, improved."));
    expect(zenText()).toHaveValue("Dear diary, improved.");
    fireEvent.keyDown(zenText(), { key: "Escape" });
    await tick(0);
    expect(todayJournal()).toHaveValue("Dear diary, improved.");
  });
});
