// Whole-journal backups end to end: a sealed export through the save dialog, then imports through
// the open dialog and the confirmation, with the native dialogs answered from a file; and the
// plain commands on the real GTK dialogs, driven with the keyboard.

import assert from "node:assert/strict";
import { mkdir, readFile, stat } from "node:fs/promises";
import path from "node:path";
import { after, test } from "node:test";
import {
  appsOfThisFile,
  makeHome,
  scriptedDialogs,
  sleep,
  waitFor,
  xdotool,
} from "../support/app.js";

const { launch, stop } = appsOfThisFile(after);
let app;

const day = "2024-03-01";
const passphrase = "correct horse";

const save = (memory) =>
  app.invoke("entries_upsert", {
    date: day,
    gratitudes: ["tea"],
    memory,
    accomplishments: [],
    journal: `written ${memory}`,
  });

async function journalDay() {
  const { data } = await app.invoke("entries_get_by_date", { date: day });
  return { memory: data.entry.memory, todos: data.todos.map((t) => t.title) };
}

test("a sealed backup brings the journal back as it was", async () => {
  const home = await makeHome();
  const dialogs = scriptedDialogs(home);
  const folder = path.join(home, "backups");
  await mkdir(folder);
  const file = path.join(folder, "journal.tavrin.enc");
  app = await launch({ home, env: dialogs.env });

  await save("before the backup");
  await dialogs.answer({ save: file });
  assert.deepEqual(
    await app.invoke("database_export_encrypted", { passphrase }),
    { data: { path: file }, success: true },
  );
  assert.equal((await stat(file)).mode & 0o777, 0o600);
  const written = await readFile(file);
  const metadata = written.subarray(0, written.indexOf(0x0a)).toString();
  assert.match(
    metadata,
    /^\{"salt":"[A-Za-z0-9+/]{43}=","timestamp":"[^"]+\+00:00","version":1\}$/,
  );

  await save("after the backup");
  await app.invoke("todos_create", { date: day, title: "added later" });
  const changed = { memory: "after the backup", todos: ["added later"] };

  // Answering No, or a wrong passphrase, leaves the journal alone.
  await dialogs.answer({ open: file, confirm: false });
  assert.deepEqual(
    await app.invoke("database_import_encrypted", { passphrase }),
    { code: "CANCELLED", error: "Import cancelled", success: false },
  );
  await dialogs.answer({ open: file, confirm: true });
  assert.deepEqual(
    await app.invoke("database_import_encrypted", { passphrase: "wrong" }),
    {
      code: "IMPORT_ERROR",
      error: "Decryption failed: authentication failed",
      success: false,
    },
  );
  assert.deepEqual(await journalDay(), changed);

  assert.deepEqual(
    await app.invoke("database_import_encrypted", { passphrase }),
    { data: { imported: true, path: file }, success: true },
  );
  assert.deepEqual(await journalDay(), {
    memory: "before the backup",
    todos: [],
  });
  // The page reloads after an import; the restored journal is what it reads.
  await app.driver.navigate().refresh();
  assert.deepEqual(await journalDay(), {
    memory: "before the backup",
    todos: [],
  });

  // What the native dialogs were asked.
  const asked = (await readFile(`${dialogs.file}.log`, "utf8"))
    .trim()
    .split("\n")
    .map((line) => JSON.parse(line));
  assert.deepEqual(asked[0], {
    kind: "save",
    filter: { name: "Encrypted Tavrin Database", extensions: ["tavrin.enc"] },
    suggestedName: "tavrin_export.tavrin.enc",
  });
  assert.deepEqual(asked[1], { kind: "open", filter: null });
  assert.deepEqual(asked[2], {
    kind: "confirm",
    title: "Confirm Database Import",
    message:
      "WARNING: This will replace ALL your current data with the contents of:\n\n" +
      "journal.tavrin.enc\n\n" +
      "This action cannot be undone. Are you sure you want to continue?",
  });
  assert.equal(asked.length, 7);
  await stop(app);
});

// The window that has the focus once it is neither `main` nor `previous`: a dialog just shown.
function dialogShown(main, previous = "") {
  return waitFor(async () => {
    const id = await xdotool("getactivewindow").catch(() => "");
    return id && id !== main && id !== previous ? id : undefined;
  }, "a dialog");
}

test("the plain commands work on the real dialogs", async () => {
  const home = await makeHome();
  const file = path.join(home, "real dialogs.tavrin");
  app = await launch({ home });
  const main = await app.windowId();
  await save("before the backup");

  // Save dialog: the name field has the focus; a full path replaces the suggested name.
  const exported = app.post({ cmd: "database_export", args: {} });
  await dialogShown(main);
  await sleep(300);
  await xdotool("key", "--clearmodifiers", "ctrl+a");
  await xdotool("type", "--delay", "5", file);
  await xdotool("key", "Return");
  assert.deepEqual(JSON.parse((await exported).text), {
    data: { path: file },
    success: true,
  });
  assert.equal((await stat(file)).mode & 0o777, 0o600);
  await save("after the backup");

  // Open dialog, then the Yes/No box: No first, then Yes.
  for (const [key, memory] of [
    ["alt+n", "after the backup"],
    ["alt+y", "before the backup"],
  ]) {
    const imported = app.post({ cmd: "database_import", args: {} });
    const open = await dialogShown(main);
    await sleep(300);
    await xdotool("key", "--clearmodifiers", "ctrl+l"); // the location entry
    await sleep(300);
    await xdotool("key", "--clearmodifiers", "ctrl+a");
    await xdotool("type", "--delay", "5", file);
    await sleep(500); // let the location completion settle, or Return only completes
    await xdotool("key", "Return");
    let polls = 0;
    const confirm = await waitFor(async () => {
      const id = await xdotool("getactivewindow").catch(() => "");
      if (id && id !== open && id !== main) return id;
      // A Return that only accepted a completion leaves the dialog open: press it again.
      if (id === open && ++polls % 15 === 0) await xdotool("key", "Return");
      return undefined;
    }, "the confirmation");
    assert.equal(
      await xdotool("getwindowname", confirm),
      "Confirm Database Import",
    );
    await xdotool("key", "--clearmodifiers", key);
    const answer = JSON.parse((await imported).text);
    assert.deepEqual(
      answer,
      key === "alt+y"
        ? { data: { imported: true, path: file }, success: true }
        : { code: "CANCELLED", error: "Import cancelled", success: false },
    );
    assert.equal((await journalDay()).memory, memory);
  }
  await stop(app);
});
