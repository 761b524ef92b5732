// Folder sync through the real program: two instances, each with its own data home, share one
// sync folder chosen with the folder picker.

import assert from "node:assert/strict";
import { readdir } from "node:fs/promises";
import path from "node:path";
import { after, test } from "node:test";
import { appsOfThisFile, makeHome, scriptedDialogs } from "../support/app.js";

const { launch, stop } = appsOfThisFile(after);

test("two instances exchange a day through a sync folder", async () => {
  const folder = path.join(await makeHome(), "Sync");
  const homeA = await makeHome();
  const dialogs = scriptedDialogs(homeA);
  const a = await launch({ home: homeA, env: dialogs.env });
  const b = await launch();

  await dialogs.answer({ folder: null });
  assert.deepEqual(await a.invoke("open_folder_dialog"), {
    error: "No folder selected",
    success: false,
  });
  await dialogs.answer({ folder });
  const chosen = await a.invoke("open_folder_dialog");
  assert.deepEqual(chosen, { path: folder, success: true });

  // Same passphrase and salt on both devices; the salt travels by hand here.
  await a.invoke("sync_setup", { passphrase: "shared secret" });
  const { salt } = await a.invoke("load_sync_config");
  await b.invoke("save_sync_config", {
    config: { salt, deviceId: "device-b" },
  });

  await a.invoke("entries_upsert", {
    date: "2025-04-01",
    gratitudes: ["a shared folder"],
    memory: null,
    accomplishments: [],
    journal: "written on a",
  });
  const args = { passphrase: "shared secret", syncFolderPath: chosen.path };
  const exported = await a.invoke("sync_export", args);
  assert.equal(exported.data.exported, true);
  assert.deepEqual(await readdir(folder), [exported.data.filename]);

  const imported = await b.invoke("sync_import", args);
  assert.deepEqual(imported.data, {
    importedCount: 1,
    processedFiles: [exported.data.filename],
  });
  const day = await b.invoke("entries_get_by_date", { date: "2025-04-01" });
  assert.equal(day.data.entry.journal, "written on a");
  assert.equal(day.data.entry.gratitudes, '["a shared folder"]');

  await stop(a);
  await stop(b);
});
