// Writing the journal end to end: the Today view saves what is typed and it survives a restart;
// the calendar shows the flags of stored days and edits another day.

import assert from "node:assert/strict";
import { after, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { appsOfThisFile, isRunning, waitFor, xdotool } from "../support/app.js";

const { launch, restart, stop } = appsOfThisFile(after);

// The program's local day keys, read in the page so they match its clock and zone.
async function pageDayKey(app, monthOffset = 0, day) {
  return app.driver.executeScript(
    `const now = new Date();
     const d = arguments[1] ? new Date(now.getFullYear(), now.getMonth() + arguments[0], arguments[1]) : now;
     const pad = (n) => String(n).padStart(2, "0");
     return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());`,
    monthOffset,
    day,
  );
}

const entryOf = async (app, date) =>
  (await app.invoke("entries_get_by_date", { date })).data.entry;

// A fresh program on its Today view, once the day can be edited.
async function openToday() {
  const app = await launch();
  await app.skipTour();
  const today = await pageDayKey(app);
  await app.clickButton("Today");
  const memory = await waitFor(
    () => app.driver.findElement(By.css("#memory:not([readonly])")),
    "the memory field",
  );
  return { app, today, memory };
}

describe("Today view", () => {
  test("text typed just before Ctrl+Q is saved on the way out", async () => {
    const { app, today, memory } = await openToday();
    const id = await app.windowId();
    await xdotool("windowactivate", "--sync", id);
    await memory.sendKeys("Typed a moment before quitting");
    // Quit well inside the 2 s pause after which the view would save by itself.
    assert.equal(await entryOf(app, today), null);
    await xdotool("key", "--clearmodifiers", "ctrl+q");
    await waitFor(() => !isRunning(app.pid), "the program to end");

    const again = await restart(app);
    assert.equal(
      (await entryOf(again, today))?.memory,
      "Typed a moment before quitting",
    );
  });

  test("text holding half of an emoji pair is saved and is there after a restart", async () => {
    const { app, today, memory } = await openToday();
    // Text cut in the middle of a surrogate pair keeps its lone half in the
    // page's string; it is put in as a paste would, the field's own way.
    await app.driver.executeScript(
      `const field = arguments[0];
       const { set } = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(field), "value");
       set.call(field, "half \\ud83d of a smile");
       field.dispatchEvent(new Event("input", { bubbles: true }));`,
      memory,
    );
    // The lone half is stored as U+FFFD; the rest of the text as it was.
    const stored = "half \ufffd of a smile";
    await waitFor(
      async () => (await entryOf(app, today))?.memory === stored,
      "the autosave",
    );

    const again = await restart(app);
    await again.clickButton("Today");
    await waitFor(
      async () =>
        (await again.driver
          .findElement(By.id("memory"))
          .getAttribute("value")) === stored,
      "the saved memory after the restart",
    );
  });

  test("what is typed is saved after the pause and is there after a restart", async () => {
    const { app, today, memory } = await openToday();
    await memory.sendKeys("Walked by the river");
    const accomplishments = await app.driver.findElement(
      By.id("accomplishments"),
    );
    await accomplishments.sendKeys("Fixed the bike", Key.ENTER, "Read");
    await waitFor(
      async () => (await entryOf(app, today))?.memory === "Walked by the river",
      "the autosave",
    );
    await waitFor(
      async () =>
        (await app.driver.findElement(By.css("[role=status]")).getText()) ===
        "Saved",
      "the saved indicator",
    );
    assert.equal(
      (await entryOf(app, today)).accomplishments,
      '["Fixed the bike","Read"]',
    );
    await app.screenshot("today-saved");

    const again = await restart(app);
    await again.clickButton("Today");
    await waitFor(
      async () =>
        (await again.driver
          .findElement(By.id("memory"))
          .getAttribute("value")) === "Walked by the river",
      "the saved memory after the restart",
    );
    assert.equal(
      await again.driver
        .findElement(By.id("accomplishments"))
        .getAttribute("value"),
      "Fixed the bike\nRead",
    );
    // At the smallest window the three cards stand side by side; a long title
    // must not squeeze the filled badge out of shape.
    await again.driver.manage().window().setRect({ width: 800, height: 600 });
    const badges = await waitFor(async () => {
      const sizes = await again.driver.executeScript(
        `return innerWidth <= 800 && [...document.querySelectorAll("[aria-label$=' filled']")]
           .map((b) => [b.getBoundingClientRect().width, b.getBoundingClientRect().height]);`,
      );
      return sizes && sizes.length === 2 && sizes;
    }, "the filled badges at 800 pixels");
    for (const [width, height] of badges) assert.equal(width, height);
    // Scrolled to the end, the calendar's todo card clears the settings
    // button in the corner.
    await again.clickButton("Calendar");
    await waitFor(
      () => again.driver.findElement(By.css("input[aria-label='Add a todo']")),
      "the todo card",
    );
    const clear = await again.driver.executeScript(
      `window.scrollTo({ top: document.documentElement.scrollHeight, behavior: "instant" });
       const gear = document.querySelector("button[title=Settings]").getBoundingClientRect();
       const card = document.querySelector("input[aria-label='Add a todo']").closest(".rounded-lg").getBoundingClientRect();
       return card.bottom <= gear.top;`,
    );
    assert.equal(clear, true, "the settings button covers the todo card");
    await stop(again);
  });
});

describe("calendar view", () => {
  test("shows a day's flags and edits another day", async () => {
    const app = await launch();
    await app.skipTour();
    // Last month's days are all in the past, so their field cards are shown.
    const flagged = await pageDayKey(app, -1, 10);
    const edited = await pageDayKey(app, -1, 12);
    const stored = await app.invoke("entries_upsert", {
      date: flagged,
      gratitudes: ["Sunshine"],
      memory: "A long walk",
      accomplishments: [],
      journal: "Stored **text** with a ::bright:: word",
    });
    await app.driver.navigate().refresh();
    await app.clickButton("Previous");

    const cell = (date) =>
      app.driver.findElement(By.css(`[data-date="${date}"]`));
    await waitFor(
      async () =>
        (await (await cell(flagged)).findElements(By.css(".memory-pill")))
          .length === 1,
      "the memory flag",
    );
    const pills = async (date) =>
      Promise.all(
        ["gratitude-pill", "memory-pill", "accomplishment-pill"].map(
          async (name) =>
            (await (await cell(date)).findElements(By.css(`.${name}`))).length,
        ),
      );
    assert.deepEqual(await pills(flagged), [1, 1, 0]);

    await (await cell(edited)).click();
    const heading = await app.driver.executeScript(
      "return new Date(arguments[0] + 'T12:00').toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' });",
      edited,
    );
    await waitFor(
      async () =>
        (await app.driver.findElements(By.xpath(`//h2[.="${heading}"]`)))
          .length === 1,
      "the editor on the clicked day",
    );
    await (
      await app.driver.findElement(
        By.xpath("//span[.='Accomplishments']/ancestor::div[1]"),
      )
    ).click();
    const box = await waitFor(
      () =>
        app.driver.findElement(By.css("textarea[aria-label=Accomplishments]")),
      "the accomplishments box",
    );
    await box.sendKeys("Planted tomatoes");
    // Leaving the day saves it at once.
    await (await cell(flagged)).click();
    await waitFor(
      async () =>
        (await entryOf(app, edited))?.accomplishments ===
        '["Planted tomatoes"]',
      "the edited day to be saved",
    );
    await waitFor(
      async () => (await pills(edited))[2] === 1,
      "the edited day's flag",
    );
    // Days only looked at (today at opening, the flagged day) are not written.
    assert.equal(await entryOf(app, await pageDayKey(app)), null);
    assert.equal(
      (await entryOf(app, flagged)).updatedAt,
      stored.data.updatedAt,
    );
    // The flagged day is open again: its highlight is drawn as text in the
    // primary colour, not as a coloured box.
    const mark = await waitFor(
      async () =>
        (
          await app.driver.findElements(By.css("#edit-journal-preview mark"))
        )[0],
      "the highlight in the preview",
    );
    assert.equal(await mark.getText(), "bright");
    const look = await app.driver.executeScript(
      `const mark = arguments[0];
       const probe = document.createElement("span");
       probe.style.color = "hsl(var(--primary))";
       document.body.append(probe);
       const primary = getComputedStyle(probe).color;
       probe.remove();
       const style = getComputedStyle(mark);
       return { background: style.backgroundColor, color: style.color, primary };`,
      mark,
    );
    assert.equal(look.background, "rgba(0, 0, 0, 0)");
    assert.equal(look.color, look.primary);
    await app.screenshot("calendar-edited");
    await stop(app);
  });
});

describe("zen writer from the calendar", () => {
  test("names the day it writes and lists that day's todos", async () => {
    const app = await launch();
    await app.skipTour();
    const other = await pageDayKey(app, -1, 12);
    const today = await pageDayKey(app);
    await app.invoke("todos_create", { date: other, title: "Pack the tent" });
    await app.invoke("todos_create", { date: today, title: "Water plants" });
    await app.clickButton("Previous");
    const cell = await waitFor(
      async () =>
        (await app.driver.findElements(By.css(`[data-date="${other}"]`)))[0],
      "last month's grid",
    );
    await cell.click();
    const title = await app.driver.executeScript(
      "return new Date(arguments[0] + 'T12:00').toLocaleDateString('en-US', { weekday: 'long', month: 'long', day: 'numeric', year: 'numeric' });",
      other,
    );
    await waitFor(
      async () =>
        (await app.driver.findElements(By.xpath(`//main//h2[.="${title}"]`)))
          .length === 1,
      "the editor on the other day",
    );
    await app.driver.findElement(By.id("edit-journal")).click();
    const zen = await waitFor(
      async () =>
        (await app.driver.findElements(By.css("[data-zen-writer]")))[0],
      "the zen writer",
    );
    await waitFor(
      async () => (await zen.getText()).includes("○ Pack the tent"),
      "the other day's todo in the writer",
    );
    const text = await zen.getText();
    assert.ok(text.includes(title), `the writer names ${title}: ${text}`);
    assert.ok(!text.includes("Water plants"), "today's todo in the writer");
    await zen.findElement(By.css("textarea")).sendKeys("A hike by the lake");
    await zen.findElement(By.css("textarea")).sendKeys(Key.ESCAPE);
    await waitFor(
      async () => (await entryOf(app, other))?.journal === "A hike by the lake",
      "the hike saved to the day the writer named",
    );
    await stop(app);
  });
});

describe("long words", () => {
  test("stay inside their boxes, and the zen writer covers the explore view", async () => {
    const app = await launch();
    await app.skipTour();
    const today = await pageDayKey(app);
    const word = "Supercalifragilistic_".repeat(6);
    await app.invoke("entries_upsert", {
      date: today,
      gratitudes: [],
      memory: word,
      accomplishments: [],
      journal: `See https://example.org/${word}`,
    });
    await app.invoke("todos_create", { date: today, title: word });
    await app.driver.navigate().refresh();

    const inside = (css) =>
      app.driver.executeScript(
        `const box = document.querySelector(arguments[0]);
         if (!box) return null;
         const outer = box.getBoundingClientRect();
         const page = document.documentElement;
         return page.scrollWidth <= page.clientWidth &&
           box.scrollWidth <= box.clientWidth &&
           [...box.querySelectorAll("*")].every((e) => e.getBoundingClientRect().right <= outer.right + 1);`,
        css,
      );
    // Today's editor: the journal preview and the todo card.
    await waitFor(
      () => inside("#edit-journal-preview"),
      "the preview to wrap the address",
    );
    assert.equal(await inside("li:has(button[aria-label^='Rename'])"), true);
    // The memory filter writes the word into today's cell.
    await app.clickButton("Memory");
    await waitFor(
      () => inside(`[data-date="${today}"]`),
      "the cell to wrap the word",
    );

    await app.clickButton("Explore");
    const copy = await waitFor(
      async () =>
        (
          await app.driver.findElements(
            By.xpath("//button[starts-with(., 'Copy ')]"),
          )
        )[0],
      "the copy button",
    );
    await waitFor(
      () => inside("[data-testid=entry-card]"),
      "the entry card to wrap the word",
    );
    await app.driver
      .actions({ async: true })
      .keyDown(Key.CONTROL)
      .keyDown(Key.SHIFT)
      .sendKeys("z")
      .keyUp(Key.SHIFT)
      .keyUp(Key.CONTROL)
      .perform();
    await waitFor(
      async () =>
        (await app.driver.findElements(By.css("[aria-label='Exit zen mode']")))
          .length === 1,
      "the zen writer",
    );
    const onTop = await app.driver.executeScript(
      `const r = arguments[0].getBoundingClientRect();
       return document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2).closest("button") === arguments[0];`,
      copy,
    );
    assert.equal(onTop, false, "the copy button shows through the zen writer");
    await stop(app);
  });
});
