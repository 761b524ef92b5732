// Desktop integration end to end: the global shortcut through a real key grab, a combination
// another program holds, launch at login, opening addresses and the owner check of the app lock.

import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { after, describe, test } from "node:test";
import {
  appsOfThisFile,
  binary,
  fakeXdgOpen,
  makeHome,
  sleep,
  waitFor,
  xdotool,
} from "../support/app.js";

const { launch, stop } = appsOfThisFile(after);

const quickAccess = async (app) =>
  (await app.recordedEvents()).filter((e) => e.name === "quick-journal-access");

describe("global shortcut", () => {
  test("a keystroke shows the hidden window and tells the page twice", async () => {
    const app = await launch();
    // The page registers its stored default, Super+Ctrl+Alt+T, at start as well: the older
    // default text below names the same keys, so whichever registration comes last leaves them.
    const registered = await app.invoke("register_global_shortcut", {
      shortcut: "CmdOrCtrl+Alt+Ctrl+T",
    });
    assert.deepEqual(registered, {
      data: {
        message: "Global shortcut registered successfully",
        shortcut: "CmdOrCtrl+Alt+Ctrl+T",
      },
      success: true,
    });
    await app.windowId();
    assert.deepEqual(await app.invoke("toggle_window_visibility"), {
      data: null,
      success: true,
    });
    await waitFor(async () => !(await app.windowShown()), "the window to hide");

    await app.recordEvents("quick-journal-access");
    // Ctrl+Alt+T is the desktop's terminal key: the chord takes Super as well.
    await xdotool("key", "--clearmodifiers", "ctrl+alt+t");
    await sleep(1000);
    assert.equal(await app.windowShown(), false);
    await xdotool("key", "--clearmodifiers", "super+ctrl+alt+t");
    await waitFor(() => app.windowShown(), "the window to come back");
    await waitFor(
      async () => (await quickAccess(app)).length === 2,
      "two quick-journal-access events",
    );
    assert.deepEqual(
      (await quickAccess(app)).map((e) => e.payload),
      [null, null],
    );
    await stop(app);
  });

  test("a combination the window manager holds is refused and leaves none active", async () => {
    const app = await launch();
    await app.recordEvents("quick-journal-access");
    await app.invoke("register_global_shortcut", { shortcut: "Ctrl+Shift+J" });

    // The test desktop's window manager (openbox) grabs Alt+F4 for closing windows.
    const refused = await app.invoke("register_global_shortcut", {
      shortcut: "Alt+F4",
    });
    assert.equal(refused.success, false);
    assert.equal(refused.code, "REGISTRATION_FAILED");
    assert.match(
      refused.error,
      /^Failed to register shortcut: the key combination is taken by another program \(X error: BadAccess/,
    );
    await xdotool("key", "--clearmodifiers", "ctrl+shift+j");
    await sleep(1000);
    assert.deepEqual(await quickAccess(app), []);

    const invalid = await app.invoke("register_global_shortcut", {
      shortcut: "CmdOrCtrl+Up",
    });
    assert.deepEqual(invalid, {
      code: "INVALID_SHORTCUT",
      error: "Invalid shortcut format: Unsupported key: up",
      success: false,
    });
    await stop(app);
  });
});

describe("launch at login", () => {
  test("an autostart entry starts this program hidden, and goes again", async () => {
    const app = await launch();
    const entry = path.join(
      app.home,
      "config",
      "autostart",
      "com.kelvaro.tavrin.desktop",
    );
    assert.deepEqual(await app.invoke("get_autostart_enabled"), {
      data: { enabled: false },
      success: true,
    });
    assert.deepEqual(
      await app.invoke("set_autostart_enabled", { enabled: true }),
      { data: { enabled: true }, success: true },
    );
    const text = await readFile(entry, "utf8");
    assert.match(text, /^\[Desktop Entry\]\n/);
    assert.ok(text.includes(`\nExec=${path.resolve(binary)} --hidden\n`), text);
    assert.deepEqual(await app.invoke("get_autostart_enabled"), {
      data: { enabled: true },
      success: true,
    });
    await app.invoke("set_autostart_enabled", { enabled: false });
    await assert.rejects(readFile(entry, "utf8"));
    await stop(app);
  });
});

describe("open_url", () => {
  test("web addresses reach xdg-open unchanged; a file address opens nothing", async () => {
    const home = await makeHome();
    const { opened, path: PATH } = await fakeXdgOpen(home);
    const app = await launch({ home, env: { PATH } });

    const url = "https://example.com/a b?c=$(id)&d='e'";
    assert.deepEqual(await app.invoke("open_url", { url }), { success: true });
    assert.deepEqual(
      await app.invoke("open_url", { url: "file:///etc/hostname" }),
      {
        code: "OPEN_URL_ERROR",
        error:
          "Only absolute http, https, mailto: and tel: addresses can be opened",
        success: false,
      },
    );
    await waitFor(
      () => readFile(opened, "utf8").catch(() => ""),
      "the URL opener",
    );
    await sleep(500);
    assert.equal(await readFile(opened, "utf8"), `${url}\n`); // one argument, as given
    await stop(app);
  });
});

describe("app lock", () => {
  test("a refused owner check fails the unlock before the keychain is read", async () => {
    const app = await launch({
      env: { TAVRIN_E2E_OWNER_AUTH: "Request dismissed" },
    });
    assert.deepEqual(await app.invoke("auth_unlock"), {
      code: "AUTH_FAILED",
      error: "Biometric authentication failed: Request dismissed",
      success: false,
    });
    assert.deepEqual(await app.invoke("auth_lock"), {
      data: { locked: true },
      success: true,
    });
    await stop(app);
  });
});
