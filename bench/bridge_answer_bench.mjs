// The search read's answer through the command bridge on a mixed-script and on an English-only
// (all-ASCII) ten-year journal, in the real program through WebKitWebDriver: the call as the page
// sees it, reading its JSON, and the back end's own time for it (command_time, run between the
// page's calls on the same file). An all-ASCII answer is the common case and takes another way to
// the page's string than a mixed one. The other programs are looked for beside MAKE_JOURNAL.
//
//   scripts/with-desktop node bench/bridge_answer_bench.mjs MAKE_JOURNAL [--days N]
//
// Target: the call within 2x the back end's own time for either journal. Exits 1 when missed.

import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import path from "node:path";
import {
  dataDir,
  makeHome,
  sleep,
  startApp,
} from "../frontend/e2e/support/app.js";
import {
  backEndMs,
  journalBenchArgs,
  median,
  runBench,
  tableRow,
} from "./table.mjs";

const RUNS = 7;
const BRIDGE_TARGET = 2.0;
const SETTLE_MS = 3_000;

const { makeJournal, days, tools } = journalBenchArgs(
  "bridge_answer_bench.mjs",
);

const CALL = `
  const done = arguments[0];
  const t0 = performance.now();
  window.webkit.messageHandlers.ipc
    .postMessage(JSON.stringify({ cmd: "entries_get_all_for_search", args: {} }))
    .then((text) => {
      const t1 = performance.now();
      const answer = JSON.parse(text);
      const t2 = performance.now();
      done({ call: t1 - t0, parse: t2 - t1, days: answer.data.length, bytes: text.length });
    }, (error) => done({ error: String(error) }));`;

/** Medians of the bridge call, its parse and the back end alone on a new journal of `kind`. */
async function measure(kind, flags) {
  const home = await makeHome();
  const folder = dataDir(home);
  mkdirSync(folder, { recursive: true, mode: 0o700 });
  const journal = path.join(folder, "journaling.sqlite");
  console.log(
    execFileSync(makeJournal, [journal, "--days", days, ...flags], {
      encoding: "utf8",
    }).trim(),
  );
  const app = await startApp({ home });
  try {
    await app.skipTour();
    await sleep(SETTLE_MS);
    const calls = [];
    const backEnd = [];
    for (let i = 0; i < RUNS; i++) {
      const r = await app.driver.executeAsyncScript(CALL);
      if (r.error) throw new Error(`${kind}: ${r.error}`);
      calls.push(r);
      backEnd.push(backEndMs(tools, journal, "entries_get_all_for_search"));
    }
    return {
      kind,
      mib: calls[0].bytes / 1048576,
      call: median(calls.map((c) => c.call)),
      parse: median(calls.map((c) => c.parse)),
      backEnd: median(backEnd),
    };
  } finally {
    await app.stop();
  }
}

async function main() {
  const results = [
    await measure("mixed-script", []),
    await measure("all-ASCII", ["--ascii"]),
  ];
  console.log(`\nmedian of ${RUNS} runs, in ms`);
  let missed = false;
  for (const r of results) {
    const ratio = r.call / r.backEnd;
    const met = ratio <= BRIDGE_TARGET;
    missed ||= !met;
    console.log(
      `${r.kind.padEnd(13)} ${r.mib.toFixed(1)} MiB: bridge call ${r.call.toFixed(1)}, ` +
        `back end alone ${r.backEnd.toFixed(1)} (${ratio.toFixed(2)}x), ` +
        `bridge's own ${(r.call - r.backEnd).toFixed(1)}, reading its JSON ${r.parse.toFixed(1)}`,
    );
    tableRow(
      `search call through the bridge / back end, ${r.kind} journal`,
      `${r.call.toFixed(1)} ms`,
      `${r.backEnd.toFixed(1)} ms`,
      ratio,
      `<= ${BRIDGE_TARGET.toFixed(1)}x`,
      met,
    );
  }
  return missed ? 1 : 0;
}

runBench(main);
