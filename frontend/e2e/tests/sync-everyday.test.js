// Sync in everyday use, through the real Sync tab of real instances on one cloud folder: the same
// day written on two devices, a view open while an import changes its day, a wrong passphrase, a
// device left on another salt, a row from a wrong clock, and what a failed pass tells the user.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { copyFile, readdir, rm, writeFile } from "node:fs/promises";
import path from "node:path";
import { after, describe, test } from "node:test";
import { promisify } from "node:util";
import { By } from "selenium-webdriver";
import { Key, dataDir, sleep, waitFor } from "../support/app.js";
import { devicesOfThisFile } from "../support/devices.js";
import {
  NO_AUTO_SYNC,
  SALT_RECORD,
  cloudRecords,
  dayOf,
  deviceId,
  enableSync,
  syncNow,
  todayBox,
  todayField,
  twoDevices as devicesOnOneCloud,
  upsert,
  zoneFolder,
} from "../support/sync.js";
import {
  button,
  closeSettings,
  openSettings,
  pageDay,
  shows,
} from "../support/ui.js";

const devices = devicesOfThisFile(after);
const twoDevices = () => devicesOnOneCloud(devices);
const RULE = "\n\n---\n\n";
// The Today view's text box of each field of the day.
const BOX = { memory: "memory", journal: "journal-editor" };

/** The box to type a field's text into: the journal is written in the zen writer its click opens. */
async function writingBox(app, field) {
  const box = await todayBox(app, BOX[field]);
  if (field !== "journal") return box;
  await waitFor(
    async () => (await box.click(), true),
    "a click on the journal",
  );
  return waitFor(
    () => app.driver.findElement(By.css("[data-zen-writer] textarea")),
    "the zen writer",
  );
}

/** Types `text` at the end of a Today field and waits until the day holds `expected` there. */
async function typeInToday(app, field, text, date, expected) {
  const box = await writingBox(app, field);
  await app.driver.executeScript(
    "const box = arguments[0]; box.focus(); box.setSelectionRange(box.value.length, box.value.length);",
    box,
  );
  await box.sendKeys(text);
  await waitFor(
    async () => (await dayOf(app, date)).entry?.[field] === expected,
    `"${expected}" saved as ${field}`,
  );
  if (field === "journal") {
    await box.sendKeys(Key.ESCAPE);
    await waitFor(
      async () =>
        (await app.driver.findElements(By.css("[data-zen-writer]"))).length ===
        0,
      "the zen writer to close",
    );
  }
}

describe("the same day written on two devices", () => {
  test("keeps both texts on both devices while one of them goes on writing it", async () => {
    const { a, b } = await twoDevices();
    const today = await pageDay(a);

    await typeInToday(a, "journal", "Morning on A", today, "Morning on A");
    await sleep(1_100);
    await typeInToday(b, "journal", "Evening on B", today, "Evening on B");

    assert.equal((await enableSync(a)).title, "Sync enabled");
    assert.equal((await syncNow(a)).title, "Sync complete");
    assert.equal((await enableSync(b)).title, "Sync enabled");
    assert.equal((await syncNow(b)).title, "Sync complete");
    assert.equal((await syncNow(a)).title, "Sync complete");

    // B, which held the newer text, kept A's too, and shows it where B writes.
    const merged = `Evening on B${RULE}Morning on A`;
    assert.equal((await dayOf(b, today)).entry.journal, merged);
    await waitFor(
      async () => (await todayField(b, BOX.journal)) === merged,
      "B's Today view to show both texts",
    );
    await typeInToday(
      b,
      "journal",
      " (and more)",
      today,
      `${merged} (and more)`,
    );

    assert.equal((await syncNow(b)).title, "Sync complete");
    assert.equal((await syncNow(a)).title, "Sync complete");
    for (const app of [a, b]) {
      const { entry } = await dayOf(app, today);
      assert.equal(entry.journal, `${merged} (and more)`);
    }
    assert.equal(
      (await dayOf(a, today)).entry.id,
      (await dayOf(b, today)).entry.id,
    );

    // Settled: a device sends on the rows it took in once (that echo keeps the history for devices
    // that join later); after that round, a round finds nothing, and no text was repeated.
    assert.equal((await syncNow(a)).title, "Sync complete");
    assert.equal((await syncNow(b)).title, "Sync complete");
    for (const app of [a, b]) {
      assert.equal(
        (await dayOf(app, today)).entry.journal,
        `${merged} (and more)`,
      );
    }
    assert.deepEqual(await syncNow(a), {
      title: "Sync complete",
      description: "Exported 0 changes, imported 0.",
    });
    assert.deepEqual(await syncNow(b), {
      title: "Sync complete",
      description: "Exported 0 changes, imported 0.",
    });
  });
});

describe("a view open while an import changes its day", () => {
  test("shows what the import brought and saves the user's typing on top of it", async () => {
    const { a, b } = await twoDevices();
    const today = await pageDay(a);
    assert.equal((await enableSync(a)).title, "Sync enabled");
    assert.equal((await enableSync(b)).title, "Sync enabled");

    await typeInToday(a, "memory", "A walk", today, "A walk");
    assert.equal((await syncNow(a)).title, "Sync complete");
    assert.equal((await syncNow(b)).title, "Sync complete");
    // A keeps its Today view open on the day from here on.
    assert.equal(await todayField(a, "memory"), "A walk");

    await typeInToday(b, "memory", " in the rain", today, "A walk in the rain");
    await typeInToday(b, "journal", "Wet shoes.", today, "Wet shoes.");
    assert.equal((await syncNow(b)).title, "Sync complete");

    assert.equal((await syncNow(a)).title, "Sync complete");
    await waitFor(
      async () =>
        (await todayField(a, "memory")) === "A walk in the rain" &&
        (await todayField(a, BOX.journal)) === "Wet shoes.",
      "A's open view to show B's edit",
    );
    // The next keystroke saves on top of what arrived, not over it.
    await typeInToday(
      a,
      "journal",
      " Dried by the fire.",
      today,
      "Wet shoes. Dried by the fire.",
    );
    assert.equal((await dayOf(a, today)).entry.memory, "A walk in the rain");

    assert.equal((await syncNow(a)).title, "Sync complete");
    assert.equal((await syncNow(b)).title, "Sync complete");
    const onB = (await dayOf(b, today)).entry;
    assert.equal(onB.memory, "A walk in the rain");
    assert.equal(onB.journal, "Wet shoes. Dried by the fire.");
  });
});

describe("a wrong passphrase", () => {
  test("Sync Now refuses it: no record written, nothing imported, and the right one still syncs everything", async () => {
    const { a, b } = await twoDevices();
    const today = await pageDay(a);
    assert.equal((await enableSync(a)).title, "Sync enabled");
    assert.equal((await enableSync(b)).title, "Sync enabled");
    await upsert(a, today, { memory: "from A" });
    assert.equal((await syncNow(a)).title, "Sync complete");
    await upsert(b, "2024-02-02", { memory: "from B" });

    const before = await cloudRecords(b);
    assert.deepEqual(await syncNow(b, "wrong horse"), {
      title: "Export failed",
      description:
        "Passphrase does not match the one used on your other devices",
    });
    assert.deepEqual(await cloudRecords(b), before);
    assert.equal((await dayOf(b, today)).entry, null);

    assert.deepEqual(await syncNow(b), {
      title: "Sync complete",
      description: "Exported 1 changes, imported 1.",
    });
    assert.equal((await syncNow(a)).title, "Sync complete");
    assert.equal((await dayOf(a, "2024-02-02")).entry.memory, "from B");
  });
});

describe("a device left on another salt", () => {
  test("adopts the cloud's salt, sends its journal again and drops its old records", async () => {
    const { cloud, a } = await twoDevices();
    assert.equal((await enableSync(a)).title, "Sync enabled");
    await upsert(a, "2024-01-01", { memory: "on A" });
    assert.equal((await syncNow(a)).title, "Sync complete");

    // B syncs through a cloud of its own, with a salt of its own.
    const elsewhere = await devices.newCloud();
    const b = await elsewhere.launchDevice({
      env: { TAVRIN_E2E_AUTO_SYNC: NO_AUTO_SYNC },
    });
    await b.skipTour();
    assert.equal((await enableSync(b)).title, "Sync enabled");
    await upsert(b, "2024-03-03", { memory: "on B" });
    assert.equal((await syncNow(b)).title, "Sync complete");
    const idB = await deviceId(b);

    // A file-sync tool joins the two folders and keeps A's salt record.
    const from = await zoneFolder(elsewhere.dir);
    const to = await zoneFolder(cloud.dir);
    const bRecords = (await readdir(from)).filter((name) => name.includes(idB));
    assert.ok(bRecords.length > 0);
    for (const name of bRecords) {
      await copyFile(path.join(from, name), path.join(to, name));
    }
    const joined = await b.relaunch({
      env: { ...b.env, TAVRIN_CLOUD_DIR: cloud.dir },
    });

    assert.deepEqual(await syncNow(joined), {
      title: "Sync complete",
      description: "Exported 1 changes, imported 1.",
    });
    assert.equal((await dayOf(joined, "2024-01-01")).entry.memory, "on A");
    const records = await cloudRecords(a);
    // B's records under its old salt are gone; one under the shared salt remains.
    assert.equal(records.filter((id) => bRecords.includes(id)).length, 0);
    assert.equal(records.filter((id) => id.includes(idB)).length, 1);

    assert.deepEqual(await syncNow(a), {
      title: "Sync complete",
      description: "Exported 0 changes, imported 1.",
    });
    assert.equal((await dayOf(a, "2024-03-03")).entry.memory, "on B");
  });
});

describe("a wrong clock", () => {
  test("a row held from a clock years ahead is stamped anew, so a later edit elsewhere wins", async () => {
    const { a, b } = await twoDevices();
    assert.equal((await enableSync(a)).title, "Sync enabled");
    assert.equal((await enableSync(b)).title, "Sync enabled");
    const date = "2024-05-05";
    await upsert(a, date, { memory: "written by a clock in 2100" });
    // As a device with a wrong clock left it: stamped in 2100.
    await promisify(execFile)("sqlite3", [
      path.join(dataDir(a.home), "journaling.sqlite"),
      `UPDATE daily_entries SET updatedAt = '2100-01-01T00:00:00+00:00' WHERE date = '${date}'`,
    ]);
    assert.equal((await syncNow(a)).title, "Sync complete");
    assert.ok(
      (await dayOf(a, date)).entry.updatedAt < "2100",
      "A's row is stamped anew",
    );
    assert.equal((await syncNow(b)).title, "Sync complete");
    assert.equal(
      (await dayOf(b, date)).entry.memory,
      "written by a clock in 2100",
    );

    await upsert(b, date, { memory: "a real edit on B" });
    assert.equal((await syncNow(b)).title, "Sync complete");
    assert.equal((await syncNow(a)).title, "Sync complete");
    assert.equal((await dayOf(a, date)).entry.memory, "a real edit on B");
  });
});

describe("what a pass tells the user", () => {
  test("a failed export names its cause; after a restart the tab says automatic sync is off", async () => {
    const { cloud, a } = await twoDevices();
    assert.equal((await enableSync(a)).title, "Sync enabled");

    // The cloud folder is no folder any more.
    const saved = `${cloud.dir}.saved`;
    await rm(saved, { recursive: true, force: true });
    await promisify(execFile)("mv", [cloud.dir, saved]);
    await writeFile(cloud.dir, "not a folder");
    const failed = await syncNow(a);
    assert.equal(failed.title, "Export failed");
    assert.match(failed.description, /^Unknown error during export: .+/);
    await rm(cloud.dir);
    await promisify(execFile)("mv", [saved, cloud.dir]);

    const again = await a.relaunch();
    await openSettings(again, "Sync");
    await shows(
      again,
      "Automatic sync is off until sync is enabled again; Sync Now runs one pass.",
    );
    assert.ok((await again.driver.findElements(button("Sync Now"))).length);
    await closeSettings(again);
    assert.equal((await syncNow(again)).title, "Sync complete");
    assert.ok((await cloudRecords(again)).includes(SALT_RECORD));
  });
});
