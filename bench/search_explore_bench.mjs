// Search and Explore on a ten-year journal, end to end in the real program through WebKitWebDriver:
// the time from opening the search to the first hits drawn for a two- and a ten-letter query, and
// from opening Explore to its word cloud drawn, beside the bare `entries_get_all_for_search` call
// measured in the same run; that call beside the back end's own time for it (command_time, run
// between the page's calls on the same file); and the memory of the program's processes once back
// from Explore beside a bare WebKitGTK window's (bare_webview). Times are taken in the page
// (performance.now), so WebDriver's own round trips are not counted. The other programs are looked
// for beside MAKE_JOURNAL.
//
//   scripts/with-desktop node bench/search_explore_bench.mjs MAKE_JOURNAL [--days N]
//
// Targets at ten years: hits drawn within 100 ms after the 150 ms debounce; the bridge call within
// 2x the back end's own time; Explore's word cloud within 600 ms of the click; its first screen
// and, apart, its word cloud within 150 ms of the answer's arrival; memory back from Explore within 1.2x the bare window's; each key typed into
// Explore's search box drawn within 100 ms while its entries follow. Exits 1 when a target is
// missed.

import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, readFileSync, readdirSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import {
  dataDir,
  makeHome,
  sleep,
  startApp,
  waitFor,
  xdotool,
} from "../frontend/e2e/support/app.js";
import {
  backEndMs,
  journalBenchArgs,
  median,
  runBench,
  tableRow,
} from "./table.mjs";

const require = createRequire(
  new URL("../frontend/e2e/package.json", import.meta.url),
);
const { By, Key } = require("selenium-webdriver");

const RUNS = 5;
const DEBOUNCE_MS = 150;
const SEARCH_TARGET_MS = 100;
const EXPLORE_TARGET_MS = 600;
const EXPLORE_OWN_TARGET_MS = 150;
const EXPLORE_KEY_TARGET_MS = 100;
const BRIDGE_TARGET = 2.0;
const MEMORY_TARGET = 1.2;
// Time for collectors and caches to settle before memory is read; after Explore, also for the
// program to hand back what the visits left (a few seconds after the last large answer). Memory
// back from Explore is read at each of these moments after leaving it, the last for the target,
// so that the log shows how soon it comes down.
const SETTLE_MS = 10_000;
const AFTER_EXPLORE_SECONDS = [5, 15, 30];

const { makeJournal, days, tools } = journalBenchArgs(
  "search_explore_bench.mjs",
);

/**
 * The memory of a process and all its descendants, in MiB: proportional (PSS, the target's
 * measure) and anonymous (what the processes made themselves: heaps, the page's objects, buffers).
 * A shared library's pages count in PSS divided among every process on the machine that maps
 * them, so PSS moves by tens of MiB as other programs come and go; anonymous memory does not, and
 * is shown beside it.
 */
function treeMemory(root) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(
        Number(entry),
        Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]),
      );
    } catch {
      // ended while we looked
    }
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++)
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  let pss = 0;
  let anon = 0;
  for (const pid of tree) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const kb = (field) =>
        Number(rollup.match(new RegExp(`^${field}:\\s+(\\d+)`, "m"))[1]);
      pss += kb("Pss");
      anon += kb("Anonymous");
    } catch {
      // ended while we looked
    }
  }
  return { pss: pss / 1024, anon: anon / 1024 };
}

const describe = (memory) =>
  `${memory.pss.toFixed(0)} MiB (${memory.anon.toFixed(0)} anonymous)`;

/**
 * The bare window's memory once idle: started twice in a home of its own (the first start makes
 * WebKit's folders), measured the second time as long after its page loaded as the program is.
 */
async function bareWindowMemory(home) {
  let memory;
  for (let i = 0; i < 2; i++) {
    const env = { ...process.env };
    for (const key of Object.keys(env))
      if (key === "HOME" || key.startsWith("XDG_")) delete env[key];
    for (const dir of ["data", "config", "cache", "runtime"])
      mkdirSync(path.join(home, dir), { recursive: true, mode: 0o700 });
    Object.assign(env, {
      HOME: home,
      XDG_DATA_HOME: path.join(home, "data"),
      XDG_CONFIG_HOME: path.join(home, "config"),
      XDG_CACHE_HOME: path.join(home, "cache"),
      XDG_RUNTIME_DIR: path.join(home, "runtime"),
    });
    const bare = spawn(path.join(tools, "bare_webview"), [], {
      env,
      stdio: ["ignore", "pipe", "ignore"],
    });
    let output = "";
    bare.stdout.on("data", (chunk) => (output += chunk));
    await waitFor(() => output.includes("page-loaded"), "the bare window");
    await sleep(SETTLE_MS);
    memory = treeMemory(bare.pid);
    bare.kill("SIGTERM");
    await once(bare, "exit");
  }
  return memory;
}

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
  const journal = path.join(folder, "journaling.sqlite");

  const bareMemory = await bareWindowMemory(path.join(home, "bare"));

  const app = await startApp({ home });
  const { driver } = app;
  try {
    // A new data home starts with the first-run tour over the journal.
    await app.skipTour();
    await driver.executeScript(PAGE_HELPERS);
    await sleep(SETTLE_MS);
    const idleMemory = treeMemory(app.pid);

    // The bare command: the bridge round trip, and reading its answer.
    const bare = [];
    const backEnd = [];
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
      backEnd.push(backEndMs(tools, journal, "entries_get_all_for_search"));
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

    // When the page's search read answered: the time the answer reached the front end. On the
    // prototype, which lives as long as the page (the handler's own object may be made anew).
    await driver.executeScript(`
      const handler = Object.getPrototypeOf(window.webkit.messageHandlers.ipc);
      const post = handler.postMessage;
      handler.postMessage = function (message) {
        const answer = post.call(this, message);
        const text = typeof message === "string" ? message : String(message && message.call);
        if (text.includes('"entries_get_all_for_search"'))
          answer.then(() => { window.__bench.answered = performance.now(); }, () => {});
        return answer;
      };`);

    // Explore draws its first screen (statistics, filters and the first cards) as soon as the
    // answer is read, and its word cloud once the words are counted, a slice at a time.
    const explore = async () => {
      // Leaving Explore unmounts it, so each visit reads and draws it anew.
      await clickView("Calendar");
      await driver.executeScript(
        `window.__bench.firstScreen = window.__bench.drawn(() =>
           document.querySelector("[data-testid=entry-card]"));
         window.__bench.cloud = window.__bench.drawn(() =>
           document.querySelector("[data-testid=word-cloud] button"));`,
      );
      await clickView("Explore");
      const t = await driver.executeAsyncScript(
        `const done = arguments[0];
         Promise.all([window.__bench.firstScreen, window.__bench.cloud])
           .then(([first, cloud]) => done({ first, cloud, clicked: window.__bench.lastClick,
                                            answered: window.__bench.answered }));`,
      );
      return {
        total: t.cloud - t.clicked,
        first: t.first - t.answered,
        own: t.cloud - t.answered,
      };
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
    const exploreTotal = median(exploreRuns.map((r) => r.total));
    const exploreFirst = median(exploreRuns.map((r) => r.first));
    const exploreOwn = median(exploreRuns.map((r) => r.own));
    results.push(
      {
        label: "explore, to the word cloud drawn",
        measured: exploreTotal,
        target: EXPLORE_TARGET_MS,
        what: "from the click",
      },
      {
        label: "explore, its own work to the first screen",
        measured: exploreFirst,
        target: EXPLORE_OWN_TARGET_MS,
        what: "from the answer's arrival",
      },
      {
        label: "explore, its own work to the cloud drawn",
        measured: exploreOwn,
        target: EXPLORE_OWN_TARGET_MS,
        what: "from the answer's arrival",
      },
    );

    // Back from Explore: what the visits leave behind once things settle.
    await clickView("Calendar");
    const left = Date.now();
    const afterExplore = [];
    for (const seconds of AFTER_EXPLORE_SECONDS) {
      await sleep(left + seconds * 1000 - Date.now());
      afterExplore.push({ seconds, memory: treeMemory(app.pid) });
    }
    const afterMemory = afterExplore.at(-1).memory;

    // Typing in Explore's search box, a key every 40 ms as a fast typist
    // does: from each key press to the next frame drawn, which shows the key.
    const typeInExplore = async (word) => {
      await explore();
      const box = await driver.findElement(
        By.css("input[placeholder*='Search your journal']"),
      );
      await box.click();
      await xdotool("windowactivate", "--sync", await app.windowId());
      // What Explore still draws after the cloud is not the keys' to wait for.
      await driver.executeAsyncScript(
        `const done = arguments[0];
         let last = performance.now(), calm = 0;
         const frame = () => {
           const now = performance.now();
           calm = now - last < 50 ? calm + 1 : 0;
           last = now;
           if (calm >= 10) done();
           else requestAnimationFrame(frame);
         };
         requestAnimationFrame(frame);`,
      );
      await driver.executeScript(
        `window.__bench.keyFrames = [];
         window.__bench.stopKeys?.();
         const onKey = (event) => {
           const pressed = performance.now();
           requestAnimationFrame(() =>
             setTimeout(() => window.__bench.keyFrames.push(performance.now() - pressed), 0));
         };
         document.addEventListener("keydown", onKey, true);
         window.__bench.stopKeys = () => document.removeEventListener("keydown", onKey, true);`,
      );
      await xdotool("type", "--delay", "40", word);
      const frames = await waitFor(
        () =>
          driver.executeScript(
            "const f = window.__bench.keyFrames; return f.length === arguments[0] && f;",
            word.length,
          ),
        "a frame after each key",
      );
      return median(frames);
    };
    const keyRuns = [];
    for (let i = 0; i < RUNS; i++) keyRuns.push(await typeInExplore("morning"));
    const exploreKey = median(keyRuns);
    results.push({
      label: "explore, a key in its search box",
      measured: exploreKey,
      target: EXPLORE_KEY_TARGET_MS,
      what: "to the next frame",
    });

    const bareCall = median(bare.map((b) => b.call));
    const bareParse = median(bare.map((b) => b.parse));
    const backEndCall = median(backEnd);
    console.log(
      `\nmedian of ${RUNS} runs, in ms (bare entries_get_all_for_search call: ${bareCall.toFixed(1)}, reading its JSON: ${bareParse.toFixed(1)}; the back end alone: ${backEndCall.toFixed(1)})`,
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
    console.log(
      `memory, PSS of all processes: ${describe(idleMemory)} idle; back from Explore ${afterExplore
        .map((a) => `${describe(a.memory)} after ${a.seconds} s`)
        .join(", ")}; bare window ${describe(bareMemory)}`,
    );

    const bridgeRatio = bareCall / backEndCall;
    const memoryRatio = afterMemory.pss / bareMemory.pss;
    const checks = [
      [
        "search call through the bridge / back end alone",
        `${bareCall.toFixed(1)} ms`,
        `${backEndCall.toFixed(1)} ms`,
        bridgeRatio,
        `<= ${BRIDGE_TARGET.toFixed(1)}x`,
        bridgeRatio <= BRIDGE_TARGET,
      ],
      [
        "Explore: click to word cloud drawn",
        `${exploreTotal.toFixed(0)} ms`,
        `${EXPLORE_TARGET_MS} ms`,
        exploreTotal / EXPLORE_TARGET_MS,
        `< ${EXPLORE_TARGET_MS} ms`,
        exploreTotal < EXPLORE_TARGET_MS,
      ],
      [
        "Explore: answer to first screen drawn",
        `${exploreFirst.toFixed(0)} ms`,
        `${EXPLORE_OWN_TARGET_MS} ms`,
        exploreFirst / EXPLORE_OWN_TARGET_MS,
        `<= ${EXPLORE_OWN_TARGET_MS} ms`,
        exploreFirst <= EXPLORE_OWN_TARGET_MS,
      ],
      [
        "Explore: answer to word cloud drawn",
        `${exploreOwn.toFixed(0)} ms`,
        `${EXPLORE_OWN_TARGET_MS} ms`,
        exploreOwn / EXPLORE_OWN_TARGET_MS,
        `<= ${EXPLORE_OWN_TARGET_MS} ms`,
        exploreOwn <= EXPLORE_OWN_TARGET_MS,
      ],
      [
        "Explore: a key in its search box drawn",
        `${exploreKey.toFixed(0)} ms`,
        `${EXPLORE_KEY_TARGET_MS} ms`,
        exploreKey / EXPLORE_KEY_TARGET_MS,
        `<= ${EXPLORE_KEY_TARGET_MS} ms`,
        exploreKey <= EXPLORE_KEY_TARGET_MS,
      ],
      [
        "memory back from Explore, PSS / bare window",
        `${afterMemory.pss.toFixed(0)} MiB`,
        `${bareMemory.pss.toFixed(0)} MiB bare`,
        memoryRatio,
        `<= ${MEMORY_TARGET.toFixed(1)}x`,
        memoryRatio <= MEMORY_TARGET,
      ],
    ];
    for (const row of checks) {
      tableRow(...row);
      missed ||= !row[5];
    }
    return missed ? 1 : 0;
  } finally {
    await app.stop();
  }
}

runBench(main);
