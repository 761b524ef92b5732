// Search and Explore on a ten-year journal, end to end in the real program through WebKitWebDriver:
// the time from opening the search to the first hits drawn for a two- and a ten-letter query, and
// from opening Explore to its word cloud drawn, beside the bare `entries_get_all_for_search` call
// measured in the same run. Times are taken in the page (performance.now), so WebDriver's own round
// trips are not counted.
//
//   scripts/with-desktop node bench/search_explore_bench.mjs MAKE_JOURNAL [--days N]
//
// Targets at ten years: hits drawn within 100 ms after the 150 ms debounce; Explore within 1 s.
// Exits 1 when a target is missed.

import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import {
  dataDir,
  makeHome,
  sleep,
  startApp,
  waitFor,
} from "../frontend/e2e/support/app.js";

const require = createRequire(
  new URL("../frontend/e2e/package.json", import.meta.url),
);
const { By, Key } = require("selenium-webdriver");

const RUNS = 5;
const DEBOUNCE_MS = 150;
const SEARCH_TARGET_MS = 100;
const EXPLORE_TARGET_MS = 1000;

const [makeJournal, ...rest] = process.argv.slice(2);
if (!makeJournal) {
  console.error(
    "usage: node bench/search_explore_bench.mjs MAKE_JOURNAL [--days N]",
  );
  process.exit(2);
}
const days = rest[0] === "--days" ? rest[1] : "3650";

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

// Page helpers: timestamps of the last input and of clicks, and a wait for an element that
// resolves once the frame that shows it has been produced.
const PAGE_HELPERS = `
  if (!window.__bench) {
    window.__bench = { lastInput: 0, lastKey: 0, lastClick: 0 };
    document.addEventListener("input", () => { window.__bench.lastInput = performance.now(); }, true);
    document.addEventListener("keydown", () => { window.__bench.lastKey = performance.now(); }, true);
    document.addEventListener("click", () => { window.__bench.lastClick = performance.now(); }, true);
    window.__bench.drawn = (found) => new Promise((resolve) => {
      const check = () => {
        if (found()) {
          requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
          return true;
        }
        return false;
      };
      if (check()) return;
      const observer = new MutationObserver(() => { if (check()) observer.disconnect(); });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
  }`;

async function main() {
  const home = await makeHome();
  const folder = dataDir(home);
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  const summary = execFileSync(
    makeJournal,
    [path.join(folder, "journaling.sqlite"), "--days", days],
    { encoding: "utf8" },
  ).trim();
  console.log(summary);

  const app = await startApp({ home });
  const { driver } = app;
  try {
    // A new data home starts with the first-run tour over the journal.
    await app.skipTour();
    await driver.executeScript(PAGE_HELPERS);

    // The bare command: the bridge round trip, and reading its answer.
    const bare = [];
    let tenLetters;
    for (let i = 0; i < RUNS; i++) {
      const r = await driver.executeAsyncScript(`
        const done = arguments[0];
        const t0 = performance.now();
        window.webkit.messageHandlers.ipc
          .postMessage(JSON.stringify({ cmd: "entries_get_all_for_search", args: {} }))
          .then((text) => {
            const t1 = performance.now();
            const answer = JSON.parse(text);
            const t2 = performance.now();
            const journal = answer.data.map((d) => d.entry.journal || "").join(" ");
            const ten = (journal.match(/[a-z]{4,} [a-z]{4,}/) || [""])[0].slice(0, 10);
            done({ call: t1 - t0, parse: t2 - t1, days: answer.data.length, bytes: text.length, ten });
          });`);
      bare.push(r);
      tenLetters = r.ten;
    }
    console.log(
      `journal answer: ${bare[0].days} days, ${(bare[0].bytes / 1048576).toFixed(1)} MiB of JSON`,
    );

    // Opening: from the Ctrl+K key press to the search field drawn.
    const openSearch = async () => {
      await driver.executeScript(
        `window.__bench.pending = window.__bench.drawn(() =>
           document.getElementById("search-modal-input"));`,
      );
      await driver
        .actions()
        .keyDown(Key.CONTROL)
        .sendKeys("k")
        .keyUp(Key.CONTROL)
        .perform();
      const t = await driver.executeAsyncScript(
        `const done = arguments[0];
         window.__bench.pending.then((drawn) =>
           done({ drawn, pressed: window.__bench.lastKey }));`,
      );
      const input = await driver.findElement(By.css("#search-modal-input"));
      return { opening: t.drawn - t.pressed, input };
    };

    // Hits: from the query's last keystroke to the first hit drawn, less the debounce.
    const search = async (query) => {
      const { opening, input } = await openSearch();
      // The modal keeps its last debounced query across openings; let it
      // follow the emptied field first, so the hits below are new ones.
      await sleep(2 * DEBOUNCE_MS);
      await driver.executeScript(
        `const query = arguments[0];
         window.__bench.pending = window.__bench.drawn(() => {
           const mark = document.querySelector('[data-search-item="0"] mark');
           return mark && mark.textContent.toLowerCase() === query.toLowerCase();
         });`,
        query,
      );
      await input.sendKeys(query);
      const t = await driver.executeAsyncScript(
        `const done = arguments[0];
         window.__bench.pending.then((drawn) =>
           done({ drawn, lastInput: window.__bench.lastInput }));`,
      );
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitFor(
        async () =>
          (await driver.findElements(By.css("#search-modal-input"))).length ===
          0,
        "the search to close",
      );
      return { opening, afterDebounce: t.drawn - t.lastInput - DEBOUNCE_MS };
    };

    const clickView = async (label) => {
      for (const b of await driver.findElements(By.css("header button"))) {
        if ((await b.getText()).includes(label)) {
          await b.click();
          return;
        }
      }
      throw new Error(`no ${label} tab`);
    };

    const explore = async () => {
      // Leaving Explore unmounts it, so each visit reads and draws it anew.
      await clickView("Calendar");
      await clickView("Explore");
      const t = await driver.executeAsyncScript(
        `const done = arguments[0];
         window.__bench.drawn(() => document.querySelector("[data-testid=word-cloud] button"))
           .then((drawn) => done({ drawn, clicked: window.__bench.lastClick}));`,
      );
      return t.drawn - t.clicked;
    };

    const queries = [
      ["two letters", "ri"],
      ["ten letters", tenLetters],
    ];
    const results = [];
    for (const [label, query] of queries) {
      const runs = [];
      for (let i = 0; i < RUNS; i++) runs.push(await search(query));
      results.push({
        label: `search, ${label} "${query}"`,
        opening: median(runs.map((r) => r.opening)),
        measured: median(runs.map((r) => r.afterDebounce)),
        target: SEARCH_TARGET_MS,
        what: "after the debounce",
      });
    }
    const exploreRuns = [];
    for (let i = 0; i < RUNS; i++) exploreRuns.push(await explore());
    results.push({
      label: "explore, to the word cloud drawn",
      measured: median(exploreRuns),
      target: EXPLORE_TARGET_MS,
      what: "from the click",
    });

    const bareCall = median(bare.map((b) => b.call));
    const bareParse = median(bare.map((b) => b.parse));
    console.log(
      `\nmedian of ${RUNS} runs, in ms (bare entries_get_all_for_search call: ${bareCall.toFixed(1)}, reading its JSON: ${bareParse.toFixed(1)})`,
    );
    let missed = false;
    for (const r of results) {
      const met = r.measured <= r.target;
      missed ||= !met;
      const open =
        r.opening === undefined
          ? ""
          : ` (the search itself opened in ${r.opening.toFixed(1)})`;
      console.log(
        `${r.label.padEnd(40)} ${r.measured.toFixed(1).padStart(8)} ${r.what}${open}; ` +
          `${(r.measured / bareCall).toFixed(2)}x the bare call; target ${r.target}: ${met ? "met" : "MISSED"}`,
      );
    }
    return missed ? 1 : 0;
  } finally {
    await app.stop();
  }
}

main().then(
  (code) => process.exit(code),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
