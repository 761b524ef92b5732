// Finding and using the page's controls the way a user does: by their visible texts.

import { By, Key } from "selenium-webdriver";
import { waitFor } from "./app.js";

const literal = (text) => (text.includes('"') ? `'${text}'` : `"${text}"`);

/** An element whose own text is exactly `text`. */
export const byText = (text) =>
  By.xpath(`//*[normalize-space(text())=${literal(text)}]`);

/** A button whose whole text is `label`. */
export const button = (label) =>
  By.xpath(`//button[normalize-space()=${literal(label)}]`);

/** Waits until an element showing exactly `text` is on the page. */
export const shows = (app, text) =>
  waitFor(
    async () => (await app.driver.findElements(byText(text))).length > 0,
    `"${text}" on the page`,
  );

/** Clicks the first element `locator` finds, once it is there and enabled. */
export async function click(app, locator) {
  const element = await waitFor(async () => {
    const found = (await app.driver.findElements(locator))[0];
    return found && (await found.isEnabled()) ? found : undefined;
  }, `${locator}`);
  await element.click();
}

/** Opens the settings dialog, on `category` when given. */
export async function openSettings(app, category) {
  await click(app, By.css('button[title="Settings"]'));
  await shows(app, "General Settings");
  if (category) {
    await click(
      app,
      By.xpath(`//nav//button[normalize-space()=${literal(category)}]`),
    );
  }
}

/** Closes the settings dialog with Escape (a toast may lie over its close button). */
export async function closeSettings(app) {
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(
    async () =>
      (await app.driver.findElements(byText("General Settings"))).length ===
        0 &&
      (await app.driver.findElements(By.css("[role=dialog]"))).length === 0,
    "the settings to close",
  );
}

// Radix marks each toast with its swipe direction.
const TOASTS = "[data-swipe-direction]";

/**
 * Runs `action` and waits for the toast it brings; returns that toast's title and description.
 * Toasts shown before the action do not count.
 */
export async function toastAfter(app, action) {
  await app.driver.executeScript(
    `document.querySelectorAll(arguments[0]).forEach((t) => { t.dataset.e2eSeen = "1"; });`,
    TOASTS,
  );
  await action();
  return waitFor(
    () =>
      app.driver.executeScript(
        `for (const toast of document.querySelectorAll(arguments[0])) {
           if (toast.dataset.e2eSeen) continue;
           const lines = toast.innerText.split("\\n").map((l) => l.trim()).filter(Boolean);
           if (lines.length > 0) return { title: lines[0], description: lines.slice(1).join(" ") };
         }
         return null;`,
        TOASTS,
      ),
    "a toast",
  );
}

/** Replaces the text of the field `locator` finds with `text`. */
export async function typeInto(app, locator, text) {
  const field = await waitFor(
    async () => (await app.driver.findElements(locator))[0],
    `${locator}`,
  );
  await field.clear();
  await field.sendKeys(text);
}

/** A day of the current month in the page's own calendar: today, or the `day`-th. */
export const pageDay = (app, day) =>
  app.driver.executeScript(
    `const now = new Date();
     const d = arguments[0] ? new Date(now.getFullYear(), now.getMonth(), arguments[0]) : now;
     const pad = (n) => String(n).padStart(2, "0");
     return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());`,
    day ?? null,
  );

/** Shows one of the main views by its tab in the header ("Today", "Calendar", ...). */
export async function showView(app, name) {
  await app.driver.executeScript(
    "window.scrollTo({ top: 0, behavior: 'instant' });",
  );
  const tab = await waitFor(async () => {
    for (const b of await app.driver.findElements(By.css("header button"))) {
      if ((await b.getText()).includes(name)) return b;
    }
    return undefined;
  }, `the ${name} tab`);
  await tab.click();
}
