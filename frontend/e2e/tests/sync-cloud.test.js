// Sync between two devices through the real Sync tab: two instances of the program, each with its
// own data home and keyring, share one cloud folder. By hand (Sync Now), automatically, and with
// one of them killed in the middle of a pass.

import assert from "node:assert/strict";
import { after, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { waitFor } from "../support/app.js";
import { devicesOfThisFile } from "../support/devices.js";
import {
  NO_AUTO_SYNC,
  PASSPHRASE,
  SALT_RECORD,
  cloudRecords,
  dayOf,
  deviceId,
  disableSync,
  enableSync,
  syncNow,
  todayField,
  twoDevices as devicesOnOneCloud,
  upsert,
} from "../support/sync.js";
import {
  button,
  click,
  closeSettings,
  openSettings,
  pageDay,
  showView,
  typeInto,
} from "../support/ui.js";

const devices = devicesOfThisFile(after);
const twoDevices = (env) => devicesOnOneCloud(devices, env);

/** Opens `date` in the calendar and waits until its editor or todo list shows each of `texts`. */
async function calendarShows(app, date, texts) {
  await showView(app, "Calendar");
  await click(app, By.css(`[data-date="${date}"]`));
  await waitFor(
    async () => {
      // Filled fields hold their text in text boxes; todos show it as text.
      const page = await app.driver.executeScript(
        `return [document.body.innerText,
          ...[...document.querySelectorAll("textarea")].map((box) => box.value)].join("\\n");`,
      );
      return texts.every((text) => page.includes(text));
    },
    `${texts.join(", ")} on ${date} in the calendar`,
  );
}

/**
 * Records, in the page, how each command of the typed door goes and comes back: "text" or
 * "bytes" beside it, with the size of each bytes argument, and the answer's kind.
 */
async function recordBridge(app) {
  await app.driver.executeScript(`
    const ipc = window.webkit.messageHandlers.ipc;
    const prototype = Object.getPrototypeOf(ipc);
    const post = prototype.postMessage;
    window.__bridgeLog = [];
    prototype.postMessage = function (message) {
      const withBytes = typeof message !== "string";
      const entry = {
        cmd: JSON.parse(withBytes ? message.call : message).cmd,
        form: withBytes ? "bytes" : "text",
        sizes: withBytes
          ? Object.fromEntries(Object.entries(message.bytes).map(([k, v]) => [k, v.length]))
          : {},
      };
      window.__bridgeLog.push(entry);
      const answer = post.call(this, message);
      answer.then(
        (a) => { entry.answer = a instanceof Uint8Array ? "bytes" : typeof a; },
        () => { entry.answer = "rejected"; });
      return answer;
    };`);
}

/** The recorded calls of `cmd`. */
async function recorded(app, cmd) {
  const log = await app.driver.executeScript("return window.__bridgeLog;");
  return log.filter((entry) => entry.cmd === cmd);
}

// ---- the tests -----------------------------------------------------------

describe("two devices", () => {
  test("exchange entries and todos through the Sync tab", async () => {
    const { cloud, a, b } = await twoDevices();
    const today = await pageDay(a);
    const other = await pageDay(a, today.endsWith("-01") ? 2 : 1);

    // The same day, first written on both devices before sync.
    await upsert(a, today, { journal: "Morning on A" });
    await upsert(b, today, { journal: "Evening on B" });

    assert.deepEqual(await enableSync(a), {
      title: "Sync enabled",
      description: "Cloud syncing is active across your devices.",
    });
    assert.deepEqual(await cloudRecords(a), [SALT_RECORD]);

    const memory = "Tea 🍵 with 奶奶 — שלום עולם";
    const gratitudes = ["🌅 sunrise", "家人", "חברים"];
    const todos = ["买菜 🥬", "לקרוא ספר", "call mum ☎️"];
    await upsert(a, today, { journal: "Morning on A", memory, gratitudes });
    for (const title of todos) {
      await a.invoke("todos_create", { date: today, title });
    }
    await upsert(a, other, { memory: "Another day, другой день 🌙" });
    await recordBridge(a);
    assert.deepEqual(await syncNow(a), {
      title: "Sync complete",
      description: "Exported 5 changes, imported 0.",
    });
    // The batch went out as bytes beside the text, and came back from sealing as bytes.
    const [sealing] = await recorded(a, "encrypt_data");
    assert.equal(sealing.form, "bytes");
    assert.equal(sealing.sizes.key, 32);
    assert.ok(sealing.sizes.data > 500, JSON.stringify(sealing));
    assert.equal(sealing.answer, "bytes");
    const written = await recorded(a, "cloudkit_write_artifact");
    assert.deepEqual(
      written.map((w) => [w.form, w.sizes.payload, w.answer]),
      [["bytes", sealing.sizes.data + 40, "string"]],
    );
    assert.deepEqual(
      (await recorded(a, "derive_key")).map((d) => [d.form, d.answer]),
      [["bytes", "bytes"]],
    );

    // B finds A's salt and takes in what A wrote, the record and its opening as bytes.
    await recordBridge(b);
    assert.deepEqual(await enableSync(b), {
      title: "Sync enabled",
      description: "Cloud syncing is active. Imported 5 entries.",
    });
    for (const cmd of ["cloudkit_read_artifact", "decrypt_data"]) {
      const calls = await recorded(b, cmd);
      assert.ok(calls.length > 0, cmd);
      for (const call of calls)
        assert.deepEqual([call.form, call.answer], ["bytes", "bytes"]);
    }
    const onB = await dayOf(b, today);
    assert.equal(onB.entry.memory, memory);
    assert.equal(onB.entry.gratitudes, JSON.stringify(gratitudes));
    assert.deepEqual(onB.todos.map((t) => t.title).sort(), [...todos].sort());
    assert.equal(await todayField(b, "memory"), memory);
    // The view edits the first gratitude; the others stay stored.
    assert.equal(await todayField(b, "gratitude"), gratitudes[0]);
    await calendarShows(b, today, todos);
    await calendarShows(b, other, ["Another day, другой день 🌙"]);

    // B deletes a todo and edits the day in its views.
    await calendarShows(b, today, todos);
    // The todo's buttons show under the pointer.
    const remove = await b.driver.findElement(
      By.css('[aria-label="Delete call mum ☎️"]'),
    );
    await b.driver.executeScript(
      "arguments[0].scrollIntoView({ block: 'center', behavior: 'instant' });",
      remove,
    );
    await b.driver.actions().move({ origin: remove }).perform();
    await remove.click();
    await waitFor(
      async () => (await dayOf(b, today)).todos.length === 2,
      "the todo to be deleted",
    );
    await showView(b, "Today");
    const field = await waitFor(
      () => b.driver.findElement(By.css("#memory:not([readonly])")),
      "the memory field",
    );
    await field.sendKeys(" (edited on B)");
    const edited = `${memory} (edited on B)`;
    await waitFor(
      async () => (await dayOf(b, today)).entry.memory === edited,
      "B's edit to be saved",
    );

    assert.equal((await syncNow(b)).title, "Sync complete");
    assert.equal((await syncNow(a)).title, "Sync complete");
    const onA = await dayOf(a, today);
    assert.equal(onA.entry.memory, edited);
    assert.deepEqual(
      onA.todos.map((t) => t.title).sort(),
      todos.slice(0, 2).sort(),
    );
    assert.equal(await todayField(a, "memory"), edited);

    // The day written on both holds both texts under one id on both devices.
    assert.equal((await syncNow(b)).title, "Sync complete");
    const [dayA, dayB] = [await dayOf(a, today), await dayOf(b, today)];
    assert.equal(dayA.entry.id, dayB.entry.id);
    assert.equal(dayA.entry.journal, dayB.entry.journal);
    for (const text of ["Morning on A", "Evening on B"]) {
      assert.ok(dayA.entry.journal.includes(text), dayA.entry.journal);
    }

    // A wrong passphrase is caught when B sets up again.
    assert.equal((await disableSync(b)).title, "Sync disabled");
    assert.deepEqual(await enableSync(b, "wrong horse"), {
      title: "Sync setup failed",
      description:
        "Passphrase does not match the one used on your other devices",
    });
    assert.equal(await b.invoke("load_sync_config"), null);
    assert.equal((await enableSync(b)).title, "Sync enabled");
    // Set up anew, B sends its whole journal once: two days and three todos. What A wrote came in
    // when B enabled sync, so this pass has nothing new to import.
    assert.equal(
      (await syncNow(b)).description,
      "Exported 5 changes, imported 0.",
    );
    const idB = await deviceId(b);

    // A leaves: its own records go; the salt and B's records stay, and B goes on.
    const idA = await deviceId(a);
    assert.deepEqual(await disableSync(a), {
      title: "Sync disabled",
      description:
        "Cloud sync configuration was cleared. You can enable it again at any time.",
    });
    const left = await cloudRecords(b);
    assert.ok(left.includes(SALT_RECORD));
    assert.ok(
      left.some((id) => id.includes(idB)),
      left.join("\n"),
    );
    assert.ok(!left.some((id) => id.includes(idA)), left.join("\n"));
    await upsert(b, other, { memory: "Written on B after A left" });
    assert.deepEqual(await syncNow(b), {
      title: "Sync complete",
      description: "Exported 1 changes, imported 0.",
    });

    // A device set up later still finds everything.
    const c = await cloud.launchDevice({
      env: { TAVRIN_E2E_AUTO_SYNC: NO_AUTO_SYNC },
    });
    await c.skipTour();
    assert.equal(
      (await enableSync(c)).description,
      "Cloud syncing is active. Imported 6 entries.",
    );
    assert.equal((await dayOf(c, today)).entry.memory, edited);
    assert.equal(
      (await dayOf(c, other)).entry.memory,
      "Written on B after A left",
    );
  });

  test("a save on one device reaches the other by automatic sync", async () => {
    const env = {
      TAVRIN_E2E_AUTO_SYNC: JSON.stringify({
        debounceDelay: 300,
        syncInterval: 1_000,
        retryDelay: 300,
      }),
    };
    const { a, b } = await twoDevices(env);
    assert.equal((await enableSync(a)).title, "Sync enabled");
    assert.equal((await enableSync(b)).title, "Sync enabled");
    const today = await pageDay(a);

    await showView(a, "Today");
    const field = await waitFor(
      () => a.driver.findElement(By.css("#memory:not([readonly])")),
      "the memory field",
    );
    await field.sendKeys("Typed on A, nobody clicked");
    await waitFor(
      async () =>
        (await dayOf(b, today)).entry?.memory === "Typed on A, nobody clicked",
      "the text to reach B",
    );
    // The settings keep the time of the latest automatic pass.
    const stored = await b.driver.executeScript(
      "return JSON.parse(localStorage.getItem('journaling-app-settings')).sync.lastSyncAt;",
    );
    assert.match(stored, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });
});

describe("a device killed in the middle of a pass", () => {
  test("leaves the other syncing and syncs itself after a restart", async () => {
    const { a, b } = await twoDevices();
    assert.equal((await enableSync(a)).title, "Sync enabled");
    assert.equal((await enableSync(b)).title, "Sync enabled");

    // A batch big enough that B is still applying it when it is killed.
    const DAYS = 3_000;
    // Put in at once: one transaction instead of thousands of saves.
    const stamp = "2025-01-01T00:00:00+00:00";
    const changes = Array.from({ length: DAYS }, (_, i) => {
      const date = new Date(Date.UTC(2000, 0, 1 + i))
        .toISOString()
        .slice(0, 10);
      const id = `bulk-${i}`;
      return {
        table: "daily_entries",
        id,
        updatedAt: stamp,
        deletedAt: null,
        payload: {
          id,
          userId: "00000000-0000-0000-0000-000000000001",
          date,
          gratitudes: '["one","two"]',
          memory: `memory ${i}`,
          accomplishments: null,
          journal: `A long enough journal text for day ${i}`,
          createdAt: stamp,
        },
      };
    });
    assert.equal(
      await a.invoke("apply_changes_to_database", { changes }),
      DAYS,
    );
    assert.equal((await syncNow(a)).title, "Sync complete");

    const range = async (app) =>
      (
        await app.invoke("entries_get_by_date_range", {
          startDate: "2000-01-01",
          endDate: "2009-12-31",
        })
      ).data.length;
    await openSettings(b, "Sync");
    await typeInto(b, By.id("sync-passphrase"), PASSPHRASE);
    await click(b, button("Sync Now"));
    await b.kill();

    // A goes on as before.
    await upsert(a, "2020-02-02", { memory: "after B died" });
    assert.deepEqual(await syncNow(a), {
      title: "Sync complete",
      description: "Exported 1 changes, imported 0.",
    });

    const again = await b.relaunch();
    const held = await range(again);
    assert.ok(held === 0 || held === DAYS, `B holds ${held} of ${DAYS} days`);
    // The passphrase was only in memory: B is asked for it again.
    await openSettings(again, "Sync");
    const enabled =
      (await again.driver.findElements(button("Sync Now"))).length > 0;
    await closeSettings(again);
    const outcome = enabled ? await syncNow(again) : await enableSync(again);
    assert.match(outcome.title, /^Sync (complete|enabled)$/);
    assert.equal(await range(again), DAYS);
    assert.equal(
      (await dayOf(again, "2020-02-02")).entry?.memory,
      "after B died",
    );
  });
});
