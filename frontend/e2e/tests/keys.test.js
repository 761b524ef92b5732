// Keys pressed on the real window: undo and redo of the focused field alone, Escape in the zen
// writer right after a dialog closes, and the calendar's keys.

import assert from "node:assert/strict";
import { after, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { appsOfThisFile, waitFor } from "../support/app.js";

const { launch, stop } = appsOfThisFile(after);

const valueOf = (element) => element.getAttribute("value");

async function waitForValue(element, value, what) {
  await waitFor(async () => (await valueOf(element)) === value, what);
}

const zenWriter = (app) =>
  app.driver.findElements(By.css("[data-zen-writer] textarea"));

describe("text editors", () => {
  test("Ctrl+Z undoes and Ctrl+Y redoes typing in the focused field only", async () => {
    const app = await launch();
    await app.skipTour();
    await app.clickButton("Today");
    const memory = await waitFor(
      () => app.driver.findElement(By.css("#memory:not([readonly])")),
      "the memory field",
    );
    await memory.sendKeys("Walked by the river");
    await app.pressKeys("ctrl+z");
    await waitForValue(memory, "", "the typing undone");
    await app.pressKeys("ctrl+y");
    await waitForValue(memory, "Walked by the river", "the typing redone");

    // The zen writer over Today: its Ctrl+Z undoes what was typed in it,
    // and never reaches the Today field hidden beneath it.
    const accomplishments = await app.driver.findElement(
      By.id("accomplishments"),
    );
    await accomplishments.sendKeys("Fixed the bike");
    await app.driver.findElement(By.id("journal-editor")).click();
    const zen = await waitFor(async () => (await zenWriter(app))[0], "zen");
    await zen.sendKeys("Quiet words");
    await app.pressKeys("ctrl+z");
    await waitForValue(zen, "", "the zen typing undone");
    await app.pressKeys("ctrl+z", "ctrl+z", "ctrl+z");
    // The letter typed after the presses shows they have all been handled.
    await app.pressKeys("x");
    await waitForValue(zen, "x", "the letter after the presses");
    await app.pressKeys("Escape");
    await waitFor(
      async () => (await zenWriter(app)).length === 0,
      "the writer to close",
    );
    assert.equal(await valueOf(accomplishments), "Fixed the bike");
    assert.equal(await valueOf(memory), "Walked by the river");
    await stop(app);
  });
});

describe("zen writer", () => {
  test("Escape right after a dialog closes leaves the writer", async () => {
    const app = await launch();
    await app.skipTour();
    await app.pressKeys("ctrl+shift+z");
    await waitFor(async () => (await zenWriter(app))[0], "the zen writer");
    await app.pressKeys("ctrl+slash");
    await waitFor(
      async () =>
        (await app.driver.findElements(By.css("[role=dialog]"))).length === 1,
      "the help dialog",
    );
    // The first Escape closes the dialog; the second comes while it fades out.
    await app.pressKeys("Escape", "Escape");
    await waitFor(
      async () => (await zenWriter(app)).length === 0,
      "the writer to close",
    );
    await stop(app);
  });
});

describe("calendar", () => {
  // The month the grid shows and the day selected in it.
  const gridState = (app) =>
    app.driver.executeScript(
      `return {
         month: document.querySelector("h2.font-serif")?.textContent,
         selected: document.querySelector("[data-date][aria-pressed=true]")?.dataset.date ?? null,
       };`,
    );

  test("T and Escape bring a far month back to today, selected", async () => {
    const app = await launch();
    await app.skipTour();
    const today = await app.driver.executeScript(
      `const d = new Date(), pad = (n) => String(n).padStart(2, "0");
       return { key: d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate()),
                month: d.toLocaleDateString("en-US", { month: "long", year: "numeric" }) };`,
    );
    const atToday = async () => {
      const { month, selected } = await gridState(app);
      return month === today.month && selected === today.key;
    };
    await waitFor(atToday, "today's month");
    // The keys are the grid's, not the editor's.
    await app.driver.executeScript("document.activeElement?.blur();");

    for (const [away, back] of [
      ["ctrl+Right", "t"],
      ["ctrl+Left", "Escape"],
    ]) {
      await app.pressKeys(away, away, away);
      await waitFor(
        async () => (await gridState(app)).month !== today.month,
        `a far month after ${away}`,
      );
      await app.pressKeys(back);
      await waitFor(atToday, `today's month after ${back}`);
    }
    await stop(app);
  });

  test("T and Escape move the editor and the todo card to today", async () => {
    const app = await launch();
    await app.skipTour();
    // Another day of this month, with a todo of its own.
    const [today, other] = await app.driver.executeScript(
      `const now = new Date(), pad = (n) => String(n).padStart(2, "0");
       const key = (d) => d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());
       const long = (d) => d.toLocaleDateString("en-US", { weekday: "long", month: "long", day: "numeric", year: "numeric" });
       const o = new Date(now.getFullYear(), now.getMonth(), now.getDate() === 1 ? 2 : 1);
       return [{ key: key(now), title: long(now) }, { key: key(o), title: long(o) }];`,
    );
    await app.invoke("todos_create", {
      date: other.key,
      title: "Other's todo",
    });
    await app.invoke("todos_create", {
      date: today.key,
      title: "Today's todo",
    });
    // The view read today's todos before these were made.
    await app.driver.navigate().refresh();
    const editorOn = (day) =>
      waitFor(
        async () =>
          (
            await app.driver.findElements(
              By.xpath(`//main//h2[.='${day.title}']`),
            )
          ).length === 1,
        `the editor on ${day.key}`,
      );
    const cardShows = (title) =>
      waitFor(
        async () =>
          (
            await app.driver.findElements(
              By.xpath(`//main//span[.="${title}"]`),
            )
          ).length === 1,
        `"${title}" on the todo card`,
      );
    await editorOn(today);

    for (const back of ["t", "Escape"]) {
      await app.driver
        .findElement(By.css(`[data-date="${other.key}"]`))
        .click();
      await editorOn(other);
      await cardShows("Other's todo");
      await app.driver.executeScript("document.activeElement?.blur();");
      await app.pressKeys(back);
      await editorOn(today);
      await cardShows("Today's todo");
      assert.equal(
        (
          await app.driver.findElements(
            By.xpath(`//main//span[.="Other's todo"]`),
          )
        ).length,
        0,
        `the other day's todo after ${back}`,
      );
    }
    // A todo added on the card goes to the day the editor shows.
    const add = await app.driver.findElement(
      By.css("input[aria-label='Add a todo']"),
    );
    await add.sendKeys("Added after Escape", Key.ENTER);
    await cardShows("Added after Escape");
    const todos = await app.invoke("todos_get_by_date", { date: today.key });
    assert.ok(todos.data.some((t) => t.title === "Added after Escape"));
    await stop(app);
  });

  test("a held Ctrl+Left draws no month at a press itself and ends on the last", async () => {
    const app = await launch();
    await app.skipTour();
    const PRESSES = 60;
    // The 15th of the month the presses end on, and of the one before it.
    const [last, oneShort] = await app.driver.executeScript(
      `const now = new Date(), pad = (n) => String(n).padStart(2, "0");
       const day = (back) => {
         const d = new Date(now.getFullYear(), now.getMonth() - back, 15);
         return { key: d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-15",
                  month: d.toLocaleDateString("en-US", { month: "long", year: "numeric" }) };
       };
       return [day(arguments[0]), day(arguments[0] - 1)];`,
      PRESSES,
    );
    for (const [day, memory] of [
      [last, "Held to here"],
      [oneShort, "One month short"],
    ]) {
      await app.invoke("entries_upsert", {
        date: day.key,
        gratitudes: [],
        memory,
        accomplishments: [],
        journal: null,
      });
    }
    await app.driver.executeScript("document.activeElement?.blur();");
    // The memory filter: each month shown loads its days.
    await app.pressKeys("f");
    await waitFor(
      () =>
        app.driver.executeScript(
          `return [...document.querySelectorAll("button[aria-pressed=true]")].some((b) => b.textContent.includes("Memory"));`,
        ),
      "the memory filter",
    );
    // Each month drawn, and each month drawn while a press was being handled:
    // the heading read at the window's first listener and again at its last.
    // (Mutation records can't tell: one made after an answer arrived may be
    // delivered only within the next press.)
    await app.driver.executeScript(
      `const heading = document.querySelector("h2.font-serif");
       window.__monthsDrawn = [];
       window.__drawnAtPress = [];
       let before = null;
       window.addEventListener("keydown", () => { before = heading.textContent; }, true);
       window.addEventListener("keydown", () => {
         if (heading.textContent !== before) window.__drawnAtPress.push(heading.textContent);
       });
       new MutationObserver(() => window.__monthsDrawn.push(heading.textContent))
         .observe(heading, { childList: true, characterData: true, subtree: true });`,
    );

    await app.holdKey("ctrl+Left", PRESSES);
    await waitFor(
      async () =>
        (await gridState(app)).month === last.month &&
        (
          await app.driver
            .findElement(By.css(`[data-date="${last.key}"]`))
            .getText()
        ).includes("Held to here"),
      "the last month with its memory",
    );
    const [drawn, atPress] = await app.driver.executeScript(
      "return [window.__monthsDrawn, window.__drawnAtPress];",
    );
    // A month drawn at each press keeps the grid moving long after a held
    // key is let go; the steps wait to be drawn together.
    assert.deepEqual(
      atPress,
      [],
      `months drawn at a press, of ${drawn.length} drawn`,
    );
    assert.equal(drawn.at(-1), last.month);
    await stop(app);
  });
});
