// The front end's preferences end to end: the theme chosen in the header and the stored settings
// outlive a restart of the real program.

import assert from "node:assert/strict";
import { after, test } from "node:test";
import { By } from "selenium-webdriver";
import { appsOfThisFile, waitFor } from "../support/app.js";

const { launch, restart, stop } = appsOfThisFile(after);

const readPage = (app) =>
  app.driver.executeScript(`
    const root = document.documentElement;
    return {
      rootClass: root.className,
      primary: root.style.getPropertyValue("--primary"),
      ring: root.style.getPropertyValue("--ring"),
      theme: localStorage.getItem("journaling-app-theme"),
      settings: JSON.parse(localStorage.getItem("journaling-app-settings")),
    };`);

async function clickToggle(app, label) {
  const button = await app.driver.findElement(
    By.css(`button[title="${label}"]`),
  );
  await button.click();
}

test("the chosen theme and a changed setting survive a restart", async () => {
  const app = await launch();
  await app.skipTour();

  // First start: the system theme, the defaults stored at once, gold applied.
  await waitFor(
    async () => (await readPage(app)).settings !== null,
    "the settings to be stored",
  );
  const first = await readPage(app);
  assert.equal(first.theme, null);
  assert.equal(first.settings.primaryColor, "gold");
  assert.equal(first.settings.ai.prompts.length, 3);
  assert.match(first.rootClass, /^(light|dark)$/);

  // system -> light -> dark through the header's toggle.
  await clickToggle(app, "Switch to light mode");
  await clickToggle(app, "Switch to dark mode");
  await waitFor(
    async () => (await readPage(app)).rootClass === "dark",
    "the dark theme",
  );

  // A stored change (the settings screens write through the same item).
  await app.driver.executeScript(`
    const settings = JSON.parse(localStorage.getItem("journaling-app-settings"));
    settings.primaryColor = "teal";
    settings.weekStartsOnMonday = true;
    localStorage.setItem("journaling-app-settings", JSON.stringify(settings));`);

  const again = await restart(app);
  await waitFor(
    async () => (await readPage(again)).primary !== "",
    "the primary colour",
  );
  const second = await readPage(again);
  assert.equal(second.theme, "dark");
  assert.equal(second.rootClass, "dark");
  assert.equal(second.primary, "172 85% 60%");
  assert.equal(second.ring, "172 85% 60%");
  assert.equal(second.settings.primaryColor, "teal");
  assert.equal(second.settings.weekStartsOnMonday, true);
  assert.deepEqual(
    second.settings.fieldVisibility,
    first.settings.fieldVisibility,
  );
  await again.screenshot("settings-after-restart");

  await stop(again);
});
