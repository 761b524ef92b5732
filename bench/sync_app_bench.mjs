// Sync through the real program on a ten-year journal, driven through its Sync tab with
// WebKitWebDriver: two devices on one cloud folder, timed in the page from each click to the toast
// that reports the outcome.
//
//   scripts/with-desktop node bench/sync_app_bench.mjs MAKE_JOURNAL [--days N]
//
// 1. First sync A → B (A enables and sends its journal with Sync Now; B enables and takes it in)
//    against a backup of the same journal exported on A and restored on a third instance, in the
//    same run. Target: at most 3x.
// 2. A pass that finds nothing new while the cloud holds 1,000 and 3,000 artifacts of other
//    devices: the time of each beside the time of the listing alone. Target: under 1 s apart from
//    the listing at 3,000.
// Exits 1 when a target is missed.

import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import {
  dataDir,
  makeHome,
  scriptedDialogs,
  waitFor,
} from "../frontend/e2e/support/app.js";
import { devicesOfThisFile } from "../frontend/e2e/support/devices.js";
import {
  button,
  click,
  closeSettings,
  openSettings,
  typeInto,
} from "../frontend/e2e/support/ui.js";
import { journalBenchArgs, median, tableRow } from "./table.mjs";

const require = createRequire(
  new URL("../frontend/e2e/package.json", import.meta.url),
);
const { By } = require("selenium-webdriver");

const FIRST_SYNC_LIMIT = 3;
const EMPTY_PASS_TARGET_MS = 1000;
const ARTIFACT_STEPS = [1000, 3000];
const PASSPHRASE = "bench passphrase";
// No automatic pass runs beside the measured ones.
const ENV = {
  TAVRIN_E2E_AUTO_SYNC: JSON.stringify({
    debounceDelay: 3_600_000,
    syncInterval: 3_600_000,
  }),
};

const { makeJournal, days } = journalBenchArgs("sync_app_bench.mjs");

const cleanups = [];
const devices = devicesOfThisFile((fn) => cleanups.push(fn));

/**
 * Clicks `label` in the Sync tab (after typing the passphrase) and gives the time from the click
 * to the toast it brings, measured in the page, with the toast's text.
 */
async function timedSyncAction(app, label) {
  await openSettings(app, "Sync");
  await typeInto(app, By.id("sync-passphrase"), PASSPHRASE);
  await app.driver.executeScript(`
    const bench = (window.__syncBench = { clicked: 0, toast: 0, text: "" });
    document.addEventListener("click", () => { bench.clicked ||= performance.now(); },
      { capture: true, once: true });
    const seen = new Set(document.querySelectorAll("[data-swipe-direction]"));
    const observer = new MutationObserver(() => {
      for (const toast of document.querySelectorAll("[data-swipe-direction]")) {
        if (seen.has(toast) || !toast.innerText.trim()) continue;
        bench.toast = performance.now();
        bench.text = toast.innerText.replace(/\\s+/g, " ").trim();
        observer.disconnect();
      }
    });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });`);
  await click(app, button(label));
  const result = await waitFor(
    () =>
      app.driver.executeScript(
        "return window.__syncBench.toast ? window.__syncBench : null;",
      ),
    `the outcome of ${label}`,
    600_000,
  );
  await closeSettings(app);
  return { ms: result.toast - result.clicked, text: result.text };
}

function expectToast(step, expected) {
  if (!step.text.startsWith(expected)) {
    throw new Error(`expected "${expected}…", got "${step.text}"`);
  }
}

/** Times one command run through the page's bridge, in the page. */
async function timedCommand(app, cmd, args) {
  const result = await app.driver.executeAsyncScript(
    `const [cmd, args, done] = arguments;
     const t0 = performance.now();
     window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args })).then(
       (text) => done({ ms: performance.now() - t0, answer: JSON.parse(text) }),
       (error) => done({ ms: 0, failure: String(error) }));`,
    cmd,
    args,
  );
  if (result.failure || result.answer?.success === false) {
    throw new Error(`${cmd}: ${result.failure ?? result.answer.error}`);
  }
  return result.ms;
}

/** Writes `count` artifacts of other devices, one new day each, sealed with the shared key. */
function addArtifacts(app, from, count) {
  return app.driver.executeAsyncScript(
    `const [passphrase, from, count, done] = arguments;
     const call = async (cmd, args) =>
       JSON.parse(await window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args })));
     const target = { kind: "cloudkit", identifier: "iCloud.com.tavrin.journal",
       options: { containerIdentifier: "iCloud.com.tavrin.journal", databaseScope: "private",
                  zoneName: "PrivateJournalZone", subscriptionId: "tavrin.sync.subscription" } };
     (async () => {
       const { salt } = await call("load_sync_config", {});
       const key = await call("derive_key", { passphrase, salt });
       for (let i = from; i < from + count; i++) {
         const deviceId = "00000000-0000-4000-8000-" + String(i % 10).padStart(12, "0");
         const exportedAt = new Date(Date.UTC(2024, 0, 1, 0, 0, i)).toISOString();
         const date = new Date(Date.UTC(1990, 0, 1 + i)).toISOString().slice(0, 10);
         const id = "bench-entry-" + i;
         const changes = [{ deletedAt: null, id, table: "daily_entries", updatedAt: exportedAt,
           payload: { accomplishments: null, createdAt: exportedAt, date, gratitudes: '["tea"]',
                      id, journal: "A day written on another device, number " + i,
                      memory: null, userId: "00000000-0000-0000-0000-000000000001" } }];
         const text = JSON.stringify({ deviceId, exportedAt, changes });
         const sealed = await call("encrypt_data", { data: [...new TextEncoder().encode(text)], key });
         const name = exportedAt.replace(/[:.]/g, "-") + "-" + deviceId + ".tavrin.sync.enc";
         await call("cloudkit_write_artifact", { target, payload: sealed,
           metadata: { artifactId: name, deviceId, exportedAt, changeCount: 1 } });
       }
     })().then(() => done(null), (e) => done(String(e)));`,
    PASSPHRASE,
    from,
    count,
  );
}

async function firstSync() {
  const cloud = await devices.newCloud();
  const homeA = await makeHome();
  mkdirSync(dataDir(homeA), { recursive: true, mode: 0o700 });
  console.log(
    execFileSync(
      makeJournal,
      [path.join(dataDir(homeA), "journaling.sqlite"), "--days", days],
      { encoding: "utf8" },
    ).trim(),
  );
  const dialogsA = scriptedDialogs(homeA);
  const a = await cloud.launchDevice({
    home: homeA,
    env: { ...ENV, ...dialogsA.env },
  });
  const homeR = await makeHome();
  const dialogsR = scriptedDialogs(homeR);
  const restorer = await cloud.launchDevice({
    home: homeR,
    env: { ...ENV, ...dialogsR.env },
  });
  const b = await cloud.launchDevice({ env: ENV });
  for (const app of [a, restorer, b]) await app.skipTour();

  // The backup of the same journal: exported on A, restored on another instance.
  const backup = path.join(homeA, "journal.tavrin");
  await dialogsA.answer({ save: backup });
  const exportMs = await timedCommand(a, "database_export", {});
  await dialogsR.answer({ confirm: true });
  const restoreMs = await timedCommand(restorer, "database_import_from_path", {
    filePath: backup,
  });

  const enableA = await timedSyncAction(a, "Enable Sync");
  expectToast(enableA, "Sync enabled");
  const send = await timedSyncAction(a, "Sync Now");
  expectToast(send, "Sync complete");
  const enableB = await timedSyncAction(b, "Enable Sync");
  expectToast(enableB, "Sync enabled Cloud syncing is active. Imported");

  const syncMs = enableA.ms + send.ms + enableB.ms;
  const backupMs = exportMs + restoreMs;
  const ratio = syncMs / backupMs;
  console.log(`A enables:  ${enableA.ms.toFixed(0)} ms`);
  console.log(`A sends:    ${send.ms.toFixed(0)} ms  (${send.text})`);
  console.log(`B enables:  ${enableB.ms.toFixed(0)} ms  (${enableB.text})`);
  console.log(
    `first sync A → B ${syncMs.toFixed(0)} ms vs backup export ${exportMs.toFixed(0)} ms + restore ${restoreMs.toFixed(0)} ms: ${ratio.toFixed(2)}x (target ≤ ${FIRST_SYNC_LIMIT}x)`,
  );
  tableRow(
    "first sync A → B / backup export + restore",
    `${syncMs.toFixed(0)} ms`,
    `${backupMs.toFixed(0)} ms`,
    ratio,
    `≤ ${FIRST_SYNC_LIMIT}x`,
    ratio <= FIRST_SYNC_LIMIT,
  );
  return ratio <= FIRST_SYNC_LIMIT;
}

async function passesOverArtifacts() {
  const cloud = await devices.newCloud();
  const app = await cloud.launchDevice({ env: ENV });
  await app.skipTour();
  expectToast(await timedSyncAction(app, "Enable Sync"), "Sync enabled");

  let written = 0;
  const rows = [];
  for (const count of ARTIFACT_STEPS) {
    const failure = await addArtifacts(app, written, count - written);
    if (failure) throw new Error(failure);
    written = count;
    // The first pass takes the new days in; the measured ones find nothing new.
    expectToast(await timedSyncAction(app, "Sync Now"), "Sync complete");
    const passes = [];
    const listings = [];
    for (let i = 0; i < 3; i++) {
      const pass = await timedSyncAction(app, "Sync Now");
      expectToast(pass, "Sync complete Exported 0 changes, imported 0");
      passes.push(pass.ms);
      listings.push(
        await timedCommand(app, "cloudkit_list_artifacts", {
          target: {
            kind: "cloudkit",
            identifier: "iCloud.com.tavrin.journal",
            options: {
              zoneName: "PrivateJournalZone",
              databaseScope: "private",
            },
          },
        }),
      );
    }
    rows.push({ count, ms: median(passes), listing: median(listings) });
  }
  for (const { count, ms, listing } of rows) {
    console.log(
      `pass with nothing new, ${String(count).padStart(4)} artifacts: ${ms.toFixed(0)} ms, of which the listing alone ${listing.toFixed(0)} ms`,
    );
  }
  const last = rows.at(-1);
  const beyond = last.ms - last.listing;
  const met = beyond < EMPTY_PASS_TARGET_MS;
  console.log(
    `at ${last.count} artifacts: ${beyond.toFixed(0)} ms beside the listing (target < ${EMPTY_PASS_TARGET_MS} ms)`,
  );
  tableRow(
    `pass with nothing new over ${last.count} records, apart from the listing`,
    `${beyond.toFixed(0)} ms`,
    `${EMPTY_PASS_TARGET_MS} ms`,
    beyond / EMPTY_PASS_TARGET_MS,
    "< 1.0 (1 s)",
    met,
  );
  return met;
}

let ok = false;
try {
  const first = await firstSync();
  const passes = await passesOverArtifacts();
  ok = first && passes;
} finally {
  for (const cleanup of cleanups) await cleanup().catch(() => {});
}
process.exit(ok ? 0 : 1);
