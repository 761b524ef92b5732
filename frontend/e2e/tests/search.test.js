// Searching end to end: a word written in the Today view a moment ago is found from the search
// modal, choosing the hit opens that day, and editing it brings the calendar's editor into view.

import assert from "node:assert/strict";
import { after, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { appsOfThisFile, waitFor } from "../support/app.js";

const { launch } = appsOfThisFile(after);
let app;

describe("search", () => {
  test("finds a word written a moment ago and opens its day", async () => {
    app = await launch();
    await app.skipTour();
    const { driver } = app;
    const today = await driver.executeScript(
      `const d = new Date();
       const pad = (n) => String(n).padStart(2, "0");
       return [d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()),
               d.toLocaleDateString("en-US", { weekday: "long", month: "long", day: "numeric", year: "numeric" })];`,
    );
    const [todayKey, todayTitle] = today;

    await app.clickButton("Today");
    const memory = await waitFor(
      () => driver.findElement(By.css("#memory:not([readonly])")),
      "the memory field",
    );
    await memory.sendKeys("Saw a Zanzibar heron by the pond");
    await waitFor(
      async () =>
        (await app.invoke("entries_get_by_date", { date: todayKey })).data.entry
          ?.memory === "Saw a Zanzibar heron by the pond",
      "the autosave",
    );

    await driver
      .actions()
      .keyDown(Key.CONTROL)
      .sendKeys("k")
      .keyUp(Key.CONTROL)
      .perform();
    const input = await waitFor(
      () => driver.findElement(By.css("#search-modal-input")),
      "the search field",
    );
    await input.sendKeys("zanzib");
    // The dialog fades in; its text reads as empty until it is shown.
    const row = await waitFor(async () => {
      const rows = await driver.findElements(By.css("[data-search-item]"));
      return rows.length === 1 && (await rows[0].getText()) !== ""
        ? rows[0]
        : undefined;
    }, "the one hit");
    assert.match(
      await row.getAttribute("textContent"),
      /^Memory.*Memory • .*Saw a Zanzibar heron by the pond$/,
    );
    assert.equal(
      await row.findElement(By.css("mark")).getText(),
      "Zanzib",
      "the hit marks the query in the written case",
    );
    await app.screenshot("search-hit");

    await driver.switchTo().activeElement().sendKeys(Key.ENTER);
    const title = await waitFor(
      async () =>
        (await driver.findElement(By.css("[role=dialog] h2")).getText()) ||
        undefined,
      "the entry detail dialog",
    );
    assert.equal(title, todayTitle);
    await waitFor(
      async () =>
        (await driver.findElement(By.css("[role=dialog]")).getText()).includes(
          'Search results for "zanzib"',
        ),
      "the search context",
    );
    const found = await driver.findElement(
      By.xpath("//*[@role='dialog']//*[contains(., 'Found in memory')]"),
    );
    assert.ok(found);
    await app.screenshot("search-opened-day");
  });

  test("Edit entry brings the calendar's editor into view in a small window", async () => {
    const { driver } = app;
    // Under 1280 pixels the editor sits below the month grid, past the fold.
    await driver.manage().window().setRect({ width: 800, height: 600 });
    await waitFor(
      () => driver.executeScript("return innerWidth === 800;"),
      "an 800 pixel window",
    );
    await driver
      .findElement(By.css("[role=dialog] [aria-label='Edit entry']"))
      .click();
    const title = await driver.executeScript(
      `const d = new Date();
       return d.toLocaleDateString("en-US", { weekday: "long", month: "long", day: "numeric", year: "numeric" });`,
    );
    const heading = await waitFor(
      async () =>
        (await driver.findElements(By.xpath(`//main//h2[.='${title}']`)))[0],
      "the editor's title",
    );
    await waitFor(
      () =>
        driver.executeScript(
          `const r = arguments[0].getBoundingClientRect();
           return r.top >= 0 && r.bottom <= innerHeight;`,
          heading,
        ),
      "the editor's title in view",
    );
    await app.screenshot("search-edit-entry-800");
  });
});
