// The settings dialog end to end: launch at login through the General tab, and a sealed backup
// made and restored through the Import/Export tab with the native dialogs answered from a file.

import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { mkdir, readFile } from "node:fs/promises";
import path from "node:path";
import { after, test } from "node:test";
import { By } from "selenium-webdriver";
import {
  appsOfThisFile,
  binary,
  makeHome,
  scriptedDialogs,
  waitFor,
} from "../support/app.js";

const { launch } = appsOfThisFile(after);

const byText = (text) => By.xpath(`//*[normalize-space(text())="${text}"]`);

/** Waits until an element showing exactly `text` is on the page. */
const shows = (app, text) =>
  waitFor(
    async () => (await app.driver.findElements(byText(text))).length > 0,
    `"${text}" on the page`,
  );

/**
 * Waits until nothing on the page is moving: the dialog zooms in as it opens, and a click computed
 * while its target moves lands beside it (what the driver clicks is the point it measured).
 * Endless animations (spinners) are left out.
 */
const settled = (app) =>
  waitFor(
    () =>
      app.driver.executeScript(
        `return !document.getAnimations().some((a) => a.playState === "running" &&
           a.effect?.getComputedTiming().endTime !== Infinity);`,
      ),
    "the page to stop moving",
  );

const click = async (app, locator) => {
  const element = await waitFor(
    async () => (await app.driver.findElements(locator))[0],
    `${locator}`,
  );
  await settled(app);
  await element.click();
};

async function openSettings(app, category) {
  await click(app, By.css('button[title="Settings"]'));
  await shows(app, "General Settings");
  if (category) {
    await click(
      app,
      By.xpath(`//nav//button[normalize-space()="${category}"]`),
    );
  }
}

/** The launch-at-login switch, once the tab has read the state. */
const autostartSwitch = (app) =>
  waitFor(async () => {
    const element = (await app.driver.findElements(By.id("autostart")))[0];
    return element && (await element.isEnabled()) ? element : null;
  }, "the launch-at-login switch to be read");

test("'Start at login' writes and removes the autostart entry", async () => {
  const app = await launch();
  await app.skipTour();
  const entry = path.join(
    app.home,
    "config",
    "autostart",
    "com.kelvaro.tavrin.desktop",
  );
  await openSettings(app);
  const toggle = await autostartSwitch(app);
  assert.equal(await toggle.getAttribute("aria-checked"), "false");

  // The label flips its switch.
  await click(app, By.css('label[for="autostart"]'));
  await shows(app, "Autostart enabled");
  assert.equal(await toggle.getAttribute("aria-checked"), "true");
  const exec = (await readFile(entry, "utf8"))
    .split("\n")
    .find((line) => line.startsWith("Exec="));
  assert.ok(exec?.includes(path.basename(binary)), exec);
  assert.ok(exec.endsWith(" --hidden"), exec);

  // Shown afresh, the tab reads the state back from the entry.
  await click(app, By.xpath('//button[span[text()="Close settings"]]'));
  await openSettings(app);
  const again = await autostartSwitch(app);
  assert.equal(await again.getAttribute("aria-checked"), "true");
  await settled(app);
  await again.click();
  await shows(app, "Autostart disabled");
  assert.equal(existsSync(entry), false);
  assert.equal(await again.getAttribute("aria-checked"), "false");
});

test("a backup exported from the tab restores the journal as it was", async () => {
  const home = await makeHome();
  const dialogs = scriptedDialogs(home);
  const folder = path.join(home, "backups");
  await mkdir(folder);
  const file = path.join(folder, "journal.tavrin.enc");
  const app = await launch({ home, env: dialogs.env });
  await app.skipTour();

  const day = "2024-03-01";
  const save = (memory) =>
    app.invoke("entries_upsert", {
      date: day,
      gratitudes: ["tea"],
      memory,
      accomplishments: [],
      journal: null,
    });
  const journalDay = async () => {
    const { data } = await app.invoke("entries_get_by_date", { date: day });
    return {
      memory: data.entry?.memory,
      todos: data.todos.map((t) => t.title),
    };
  };
  await save("before the backup");

  await openSettings(app, "Import/Export");
  await click(
    app,
    By.xpath('//button[.//*[normalize-space(text())="Export"]]'),
  );
  await (
    await app.driver.findElement(By.id("export-passphrase"))
  ).sendKeys("correct horse");
  await dialogs.answer({ save: file });
  await click(
    app,
    By.xpath('//button[normalize-space()="Create Encrypted Backup"]'),
  );
  await shows(app, `Your encrypted database has been exported to ${file}`);
  assert.equal(
    await (
      await app.driver.findElement(By.id("export-passphrase"))
    ).getAttribute("value"),
    "",
  );

  await save("after the backup");
  await app.invoke("todos_create", { date: day, title: "added later" });
  assert.deepEqual(await journalDay(), {
    memory: "after the backup",
    todos: ["added later"],
  });

  await click(app, By.xpath('//button[normalize-space()="← Back"]'));
  await click(
    app,
    By.xpath('//button[.//*[normalize-space(text())="Import"]]'),
  );
  await (
    await app.driver.findElement(By.id("import-passphrase"))
  ).sendKeys("correct horse");
  await dialogs.answer({ open: file, confirm: true });
  await app.driver.executeScript("window.__beforeImport = true;");
  await click(
    app,
    By.xpath('//button[normalize-space()="Select Backup File & Import"]'),
  );
  await shows(app, "Database imported");

  // The page reloads on its own, then reads the restored journal.
  await waitFor(
    () =>
      app.driver.executeScript(
        "return document.readyState === 'complete' && !window.__beforeImport;",
      ),
    "the page to reload",
  );
  assert.deepEqual(await journalDay(), {
    memory: "before the backup",
    todos: [],
  });
  await app.screenshot("settings-dialog-after-import");
});
