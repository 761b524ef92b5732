// Small commands through the bridge while a CSS animation runs, in the real program through
// WebKitWebDriver: passes of 100 sequential `todos_get_by_date` calls made by the page, timed in the
// page (performance.now), with a spinning (`animate-spin`) or pulsing (`animate-pulse`) element
// present against none. The element is put on the journal and in the settings dialog's scrolling
// pane, where the program's own spinners (sync, backup) turn. Without hardware acceleration every
// frame of the animation is painted on the web process's main thread, which is also where each
// answer is delivered, so a costly frame delays every answer.
//
//   scripts/with-desktop node bench/animation_bridge_bench.mjs [--passes N]
//
// Target: each animated case within 1.5x the still one (medians of the passes). Exits 1 when a
// target is missed.

import { createRequire } from "node:module";
import { sleep, startApp, waitFor } from "../frontend/e2e/support/app.js";
import { median, runBench, tableRow } from "./table.mjs";

const require = createRequire(
  new URL("../frontend/e2e/package.json", import.meta.url),
);
const { By } = require("selenium-webdriver");

const CALLS = 100;
const TARGET = 1.5;
// The settings dialog's scrolling pane, which holds the open tab.
const PANE = '[role="dialog"] .overflow-y-auto';
// Lets the animation start (and the first frames go) before a pass.
const SETTLE_MS = 300;

const rest = process.argv.slice(2);
const passes = rest[0] === "--passes" ? Number(rest[1]) : 5;

// The animated elements, as the program's own spinners and pulsing dots are drawn.
const ANIMATIONS = {
  still: "",
  spinning:
    "size-4 animate-spin rounded-full border-2 border-primary border-t-transparent",
  pulsing: "size-2 animate-pulse rounded-full bg-violet-500",
};

/**
 * One pass: puts the element (none when still) at the start of `place` (a CSS selector), waits
 * for the animation to run and times CALLS sequential calls. Resolves with milliseconds.
 */
async function pass(driver, place, classes) {
  const result = await driver.executeAsyncScript(
    `const [place, classes, calls, settle, done] = arguments;
     document.getElementById("bench-animation")?.remove();
     if (classes) {
       const element = document.createElement("div");
       element.id = "bench-animation";
       element.className = "block " + classes;
       document.querySelector(place).prepend(element);
     }
     const message = JSON.stringify({ cmd: "todos_get_by_date", args: { date: "2024-01-02" } });
     setTimeout(async () => {
       try {
         const t0 = performance.now();
         for (let i = 0; i < calls; i++)
           await window.webkit.messageHandlers.ipc.postMessage(message);
         done({ ms: performance.now() - t0 });
       } catch (error) {
         done({ failure: String(error) });
       }
     }, settle);`,
    place,
    classes,
    CALLS,
    SETTLE_MS,
  );
  if (result.failure) throw new Error(result.failure);
  return result.ms;
}

/** Medians of the passes per animation, the animations taking turns so load drifts evenly. */
async function measure(driver, place) {
  const runs = Object.fromEntries(Object.keys(ANIMATIONS).map((k) => [k, []]));
  for (let i = 0; i < passes; i++)
    for (const [name, classes] of Object.entries(ANIMATIONS))
      runs[name].push(await pass(driver, place, classes));
  await driver.executeScript(
    'document.getElementById("bench-animation")?.remove();',
  );
  return Object.fromEntries(
    Object.entries(runs).map(([name, ms]) => [name, median(ms)]),
  );
}

async function main() {
  const app = await startApp();
  const { driver } = app;
  try {
    await app.skipTour();
    const places = [];
    places.push(["on the journal", await measure(driver, "body")]);

    await (
      await driver.findElement(By.css('button[title="Settings"]'))
    ).click();
    await waitFor(
      async () => (await driver.findElements(By.css(PANE))).length > 0,
      "the settings dialog",
    );
    // A short tab, as the sync settings are (with one that fills the pane the cost did not show):
    // the open tab's own parts are hidden and the element goes in their place.
    await driver.executeScript(
      `const style = document.createElement("style");
       style.textContent = arguments[0] + " > * > :not(#bench-animation) { display: none; }";
       document.head.append(style);`,
      PANE,
    );
    await sleep(500); // the dialog's opening animation is over
    places.push([
      "in the settings dialog",
      await measure(driver, `${PANE} > *`),
    ]);

    let missed = false;
    console.log(`${CALLS} sequential small calls, median of ${passes} passes`);
    for (const [where, ms] of places) {
      console.log(
        `${where.padEnd(24)} still ${ms.still.toFixed(0)} ms, spinning ${ms.spinning.toFixed(0)} ms, pulsing ${ms.pulsing.toFixed(0)} ms`,
      );
      for (const animation of ["spinning", "pulsing"]) {
        const ratio = ms[animation] / ms.still;
        const met = ratio <= TARGET;
        missed ||= !met;
        tableRow(
          `${CALLS} small calls, ${animation} element ${where} / none`,
          `${ms[animation].toFixed(0)} ms`,
          `${ms.still.toFixed(0)} ms`,
          ratio,
          `<= ${TARGET.toFixed(1)}x`,
          met,
        );
      }
    }
    return missed ? 1 : 0;
  } finally {
    await app.stop();
  }
}

runBench(main);
