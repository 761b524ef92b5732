// CPU of the WebKit web process while nothing happens: the program on its first-run tour, on the
// journal with nothing open and with the zen writer open, beside a bare WebKitGTK window showing a
// still page and one pulsing dot. Each is measured over the same span after a short settling time.
// The bare window tells what WebKit itself spends on this display for an endless CSS animation.
//
//   scripts/with-desktop node bench/idle_cpu.mjs BARE_WEBVIEW [--seconds N]
//
// Figures are reported, not judged. Environment variables reach both programs, so a WebKit
// setting can be compared (e.g. WEBKIT_DISABLE_COMPOSITING_MODE=1).

import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { readdirSync, readFileSync } from "node:fs";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import {
  Key,
  makeHome,
  sleep,
  startApp,
  waitFor,
} from "../frontend/e2e/support/app.js";

const [bare, ...rest] = process.argv.slice(2);
if (!bare) {
  console.error("usage: idle_cpu.mjs BARE_WEBVIEW [--seconds N]");
  process.exit(2);
}
const seconds = rest[0] === "--seconds" ? Number(rest[1]) : 20;
const SETTLE_MS = 3000;
const TICKS_PER_SECOND = Number(
  execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }),
);

const PULSING_DOT = `<!doctype html><html><head><meta charset="utf-8"><style>
  @keyframes pulse { 50% { opacity: 0.5; } }
  div { width: 64px; height: 64px; margin: 200px auto; border-radius: 50%; background: #d18b00;
        animation: pulse 2s cubic-bezier(0.4, 0, 0.6, 1) infinite; }
</style></head><body><div></div></body></html>`;
const STILL = PULSING_DOT.replace("animation:", "--no-animation:");

function parentOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
}

/** The WebKit web process started (directly or not) by `pid`. */
function webProcessOf(pid) {
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (
        !readFileSync(`/proc/${entry}/comm`, "utf8").startsWith("WebKitWebProc")
      )
        continue;
      for (let p = Number(entry); p > 1; p = parentOf(p)) {
        if (p === pid) return Number(entry);
      }
    } catch {
      // the process ended while we looked
    }
  }
  return undefined;
}

function cpuTicks(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return Number(fields[11]) + Number(fields[12]); // user + system time
}

/** The web process's share of one core over `seconds`, in per cent. */
async function measure(pid) {
  const web = await waitFor(() => webProcessOf(pid), "the web process");
  await sleep(SETTLE_MS);
  const before = cpuTicks(web);
  await sleep(seconds * 1000);
  return ((cpuTicks(web) - before) / TICKS_PER_SECOND / seconds) * 100;
}

const results = [];
const report = (state, percent) => {
  results.push([state, percent]);
  console.log(`${state.padEnd(40)} ${percent.toFixed(1).padStart(6)} %`);
};

const app = await startApp();
try {
  report("program: first-run tour", await measure(app.pid));
  await app.skipTour();
  report("program: journal, nothing open", await measure(app.pid));
  await app.chord(Key.CONTROL, Key.SHIFT, "z");
  report("program: zen writer open, nothing typed", await measure(app.pid));
} finally {
  await app.stop();
}

const home = await makeHome();
for (const [state, html] of [
  ["bare WebKitGTK window: still page", STILL],
  ["bare WebKitGTK window: one pulsing dot", PULSING_DOT],
]) {
  const page = path.join(home, "page.html");
  await writeFile(page, html);
  const child = spawn(bare, [page], { stdio: "ignore" });
  try {
    report(state, await measure(child.pid));
  } finally {
    child.kill("SIGTERM");
    await once(child, "exit");
  }
}
console.log(`(web process CPU over ${seconds} s, per cent of one core)`);
