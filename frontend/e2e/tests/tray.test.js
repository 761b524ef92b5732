// The status-bar icons under a status-bar host: Show/Hide, clicks on the icon, close-to-hide and
// Quit.

import assert from "node:assert/strict";
import { afterEach, beforeEach, test } from "node:test";
import {
  appsOfThisFile,
  isRunning,
  makeHome,
  runProgram,
  StatusNotifierHost,
  waitFor,
  xdotool,
} from "../support/app.js";

// Each test's program stops before its status-bar host.
const { launch } = appsOfThisFile(afterEach);
let host;
beforeEach(async () => {
  host = await StatusNotifierHost.start();
});
afterEach(async () => {
  await host.stop();
});

test("Show/Hide, a click on the icon and closing the window hide it; the page is kept", async () => {
  const app = await launch();
  // The configured icon stands beside the program's own, with nothing in its menu. The two
  // register independently: the one with the menu may come first.
  await host.iconWith("Quit");
  const icons = await waitFor(async () => {
    const found = await host.icons();
    return found.length >= 2 && found;
  }, "both status-bar icons");
  assert.equal(icons.length, 2);
  assert.equal(
    icons.filter((icon) => icon.layout.includes("'label'")).length,
    1,
  );

  await app.driver.executeScript("window.__marker = 'kept';");
  const id = await app.windowId();
  const shown = (expected, why) =>
    waitFor(async () => (await app.windowShown()) === expected, why);

  await host.clickMenu("Show/Hide");
  await shown(false, "Show/Hide to hide the window");
  await host.clickMenu("Show/Hide");
  await shown(true, "Show/Hide to show the window");

  await host.clickIcon();
  await shown(false, "a click on the icon to hide the window");
  await host.clickIcon();
  await shown(true, "a click on the icon to show the window");

  // With a host present closing hides (a minimised window would be hidden by Show/Hide, not
  // brought back).
  await xdotool("windowactivate", "--sync", id);
  await xdotool("key", "--clearmodifiers", "alt+F4");
  await shown(false, "closing to hide the window");
  await host.clickMenu("Show/Hide");
  await shown(true, "Show/Hide to bring the closed window back");
  assert.equal(
    await app.driver.executeScript("return window.__marker;"),
    "kept",
  );
});

test("Show/Hide and the toggle command bring a minimised window back", async () => {
  const app = await launch();
  await host.iconWith("Quit");
  const id = await app.windowId();
  const shown = (expected, why) =>
    waitFor(async () => (await app.windowShown()) === expected, why);

  await xdotool("windowminimize", "--sync", id);
  await shown(false, "the window to be minimised");
  await host.clickMenu("Show/Hide");
  await shown(true, "Show/Hide to bring the minimised window back");

  await xdotool("windowminimize", "--sync", id);
  await shown(false, "the window to be minimised again");
  assert.deepEqual(await app.invoke("toggle_window_visibility"), {
    data: null,
    success: true,
  });
  await shown(true, "the toggle command to bring the minimised window back");
});

test("Quit in the status-bar menu ends the program with status 0", async () => {
  const { code, signal } = await runProgram(await makeHome(), {
    whileRunning: () => host.clickMenu("Quit", { quits: true }),
  });
  assert.deepEqual([code, signal], [0, null]);
});

test("Quit ends the program while a native dialog is open", async () => {
  const app = await launch();
  await host.iconWith("Quit");
  // The export's save dialog stays open: nothing answers it.
  await app.driver.executeScript(
    `window.webkit.messageHandlers.ipc.postMessage(
       JSON.stringify({ cmd: "database_export", args: {} }));`,
  );
  await waitFor(async () => {
    const ids = await xdotool(
      "search",
      "--onlyvisible",
      "--pid",
      String(app.pid),
      "--name",
      ".",
    ).catch(() => "");
    return ids.split("\n").filter(Boolean).length >= 2;
  }, "the save dialog");
  await host.clickMenu("Quit", { quits: true });
  await waitFor(() => !isRunning(app.pid), "the program to end");
});
