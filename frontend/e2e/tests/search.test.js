// Searching end to end: a word written in the Today view a moment ago is found from the search
// modal, and choosing the hit opens that day.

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
});
