// Sync as the user drives it in the Sync tab, and what the tests read back through the commands.

import { readdir } from "node:fs/promises";
import path from "node:path";
import { By } from "selenium-webdriver";
import { waitFor } from "./app.js";
import {
  button,
  click,
  closeSettings,
  openSettings,
  showView,
  shows,
  toastAfter,
  typeInto,
} from "./ui.js";

export const PASSPHRASE = "correct horse battery";
export const SALT_RECORD = "tavrin-sync-salt-v1";
// Automatic passes stay out of the way of the passes made by hand.
export const NO_AUTO_SYNC = JSON.stringify({
  debounceDelay: 3_600_000,
  syncInterval: 3_600_000,
});

/** Two devices on a cloud of their own, past the tour. */
export async function twoDevices(
  devices,
  env = { TAVRIN_E2E_AUTO_SYNC: NO_AUTO_SYNC },
) {
  const cloud = await devices.newCloud();
  const a = await cloud.launchDevice({ env });
  const b = await cloud.launchDevice({ env });
  await a.skipTour();
  await b.skipTour();
  return { cloud, a, b };
}

/** Types the passphrase into the Sync tab and clicks `label`; returns the toast it brings. */
export async function inSyncTab(app, label, passphrase = PASSPHRASE) {
  await openSettings(app, "Sync");
  await typeInto(app, By.id("sync-passphrase"), passphrase);
  const shown = await toastAfter(app, () => click(app, button(label)));
  await closeSettings(app);
  return shown;
}

export const enableSync = (app, passphrase) =>
  inSyncTab(app, "Enable Sync", passphrase);
export const syncNow = (app, passphrase) =>
  inSyncTab(app, "Sync Now", passphrase);

export async function disableSync(app) {
  await openSettings(app, "Sync");
  await click(app, button("Disable Sync"));
  await shows(app, "Disable Cloud Sync?");
  const shown = await toastAfter(app, () =>
    click(
      app,
      By.xpath(
        `//*[@role="dialog"][.//*[normalize-space(text())="Disable Cloud Sync?"]]//button[normalize-space()="Disable Sync"]`,
      ),
    ),
  );
  await closeSettings(app);
  return shown;
}

export const dayOf = async (app, date) =>
  (await app.invoke("entries_get_by_date", { date })).data;

export const upsert = (app, date, fields) =>
  app.invoke("entries_upsert", {
    date,
    gratitudes: [],
    memory: null,
    accomplishments: [],
    journal: null,
    ...fields,
  });

/** A field of the Today view once the day has loaded. */
export async function todayBox(app, id) {
  await showView(app, "Today");
  return waitFor(
    () => app.driver.findElement(By.css(`#${id}:not([readonly])`)),
    `the ${id} field`,
  );
}

/** The value of a field of the Today view, once the day has loaded. */
export const todayField = async (app, id) =>
  (await todayBox(app, id)).getAttribute("value");

const CLOUD_TARGET = {
  kind: "cloudkit",
  identifier: "iCloud.com.tavrin.journal",
  options: { zoneName: "PrivateJournalZone", databaseScope: "private" },
};

/** Names of the records in the cloud folder's zone. */
export async function cloudRecords(app) {
  const { artifacts } = await app.invoke("cloudkit_list_artifacts", {
    target: CLOUD_TARGET,
  });
  return artifacts.map((artifact) => artifact.id);
}

export const deviceId = async (app) =>
  (await app.invoke("load_sync_config"))?.deviceId;

/** The folder of the zone's record files inside a cloud folder. */
export async function zoneFolder(cloudDir) {
  const containers = await readdir(cloudDir);
  for (const container of containers) {
    const zone = path.join(
      cloudDir,
      container,
      "private",
      "zones",
      "PrivateJournalZone",
    );
    if ((await readdir(zone).catch(() => null)) !== null) return zone;
  }
  throw new Error(`no zone folder in ${cloudDir}`);
}
