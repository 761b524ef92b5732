// The root screen end to end: the lock screen in front of a locked journal, a backup file given on
// the command line, and the global shortcut that brings Today forward in the zen writer.

import assert from "node:assert/strict";
import path from "node:path";
import { after, describe, test } from "node:test";
import { By, until } from "selenium-webdriver";
import {
  appsOfThisFile,
  makeHome,
  scriptedDialogs,
  sleep,
  TIMEOUT_MS,
  waitFor,
  xdotool,
} from "../support/app.js";
import { privateKeyring } from "../support/keyring.js";

const { launch, restart, stop } = appsOfThisFile(after);
const keyrings = [];
after(async () => {
  for (const keyring of keyrings) await keyring.stop().catch(() => {});
});

const pageText = (app) =>
  app.driver.executeScript("return document.body.innerText;");

async function buttonNamed(app, name) {
  return waitFor(async () => {
    for (const button of await app.driver.findElements(By.css("button"))) {
      const label =
        (await button.getAttribute("aria-label")) || (await button.getText());
      if (label.trim() === name && (await button.isDisplayed())) return button;
    }
    return undefined;
  }, `the button "${name}"`);
}

async function skipOnboarding(app) {
  await (await buttonNamed(app, "Skip onboarding")).click();
  await waitFor(
    async () =>
      (await app.driver.findElements(By.css('[aria-label="Welcome"]')))
        .length === 0,
    "the tour to close",
  );
}

// Today's key as the program's page sees it.
const pageToday = (app) =>
  app.driver.executeScript(
    `const d = new Date(), pad = (n) => String(n).padStart(2, "0");
     return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());`,
  );

const entryOf = async (app, date) =>
  (await app.invoke("entries_get_by_date", { date })).data.entry;

async function writeJournal(app, date, journal) {
  await app.invoke("entries_upsert", {
    date,
    gratitudes: [],
    memory: null,
    accomplishments: [],
    journal,
  });
}

describe("app lock", () => {
  test("a lock key shows the lock screen until the owner check confirms", async () => {
    const home = await makeHome();
    const keyring = await privateKeyring(home);
    keyrings.push(keyring);
    const env = { ...keyring.env, TAVRIN_E2E_OWNER_AUTH: "allow" };
    const first = await launch({ home, env });
    assert.deepEqual(
      await first.invoke("auth_setup", { passphrase: "long enough" }),
      { data: { configured: true }, success: true },
    );
    await writeJournal(first, await pageToday(first), "Behind the lock");

    // A refused check keeps the journal closed and says why.
    const refused = await restart(first, {
      env: { ...keyring.env, TAVRIN_E2E_OWNER_AUTH: "Request dismissed" },
    });
    await (await buttonNamed(refused, "Unlock with Touch ID")).click();
    await waitFor(
      async () => (await pageText(refused)).includes("Authentication Failed"),
      "the failure toast",
    );
    const text = await pageText(refused);
    assert.ok(
      text.includes("Biometric authentication failed: Request dismissed"),
      text,
    );
    assert.ok(text.includes("Unlock Tavrin"), text);
    assert.ok(!text.includes("Behind the lock"), text);
    await refused.screenshot("lock-screen-refused");

    const app = await restart(refused, { env });
    await buttonNamed(app, "Unlock with Touch ID");
    const locked = await pageText(app);
    assert.ok(locked.includes("Use Touch ID to unlock your encrypted journal"));
    assert.equal(
      (await app.driver.findElements(By.xpath("//h1[.='Tavrin']"))).length,
      0,
    );
    await app.screenshot("lock-screen");

    // Keys pressed on the lock screen do nothing, then or later: the letter
    // after them shows that they reached the page.
    await app.driver.executeScript(
      `window.__keysSeen = "";
       window.addEventListener("keydown", (e) => { window.__keysSeen += e.key; });`,
    );
    await app.pressKeys("ctrl+k", "ctrl+shift+z", "ctrl+comma", "x");
    await waitFor(
      () => app.driver.executeScript("return window.__keysSeen.endsWith('x');"),
      "the keys to reach the page",
    );
    await (await buttonNamed(app, "Unlock with Touch ID")).click();
    await skipOnboarding(app);
    await app.driver.wait(
      until.elementLocated(By.xpath("//h1[.='Tavrin']")),
      TIMEOUT_MS,
    );
    assert.equal(
      (
        await app.driver.findElements(
          By.css("[role=dialog], [data-zen-writer]"),
        )
      ).length,
      0,
      "a key pressed while locked acted after unlocking",
    );
    await (await buttonNamed(app, "✨ Today")).click();
    await waitFor(
      async () =>
        (await app.driver
          .findElement(By.id("journal-editor"))
          .getAttribute("value")) === "Behind the lock",
      "the journal after unlocking",
    );
    await app.screenshot("lock-screen-unlocked");
    await stop(app);
  });
});

describe("a backup file given on the command line", () => {
  test("is offered for import and imported on confirmation", async () => {
    const sourceHome = await makeHome();
    const backup = path.join(sourceHome, "journal.tavrin");
    const dialogs = scriptedDialogs(sourceHome);
    await dialogs.answer({ save: backup });
    const source = await launch({
      home: sourceHome,
      env: dialogs.env,
    });
    await writeJournal(source, "2024-05-01", "From the backup");
    assert.equal((await source.invoke("database_export")).data.path, backup);
    await stop(source);

    const home = await makeHome();
    const app = await launch({ home, args: [backup], prompts: "ignore" });
    const offer = await waitFor(
      () => app.driver.switchTo().alert(),
      "the import confirmation",
    );
    assert.equal(
      await offer.getText(),
      "Do you want to import this database file? This will replace ALL your current data. This action cannot be undone.",
    );
    await offer.accept();
    await waitFor(
      async () => (await pageText(app)).includes("Database imported"),
      "the imported toast",
    );
    await app.driver.executeScript("window.__beforeImport = true;");
    // The page reloads, so every view reads the imported journal. The shot waits for the new page:
    // a page replaced while the shot waits for its paint never paints for it.
    await waitFor(
      () =>
        app.driver.executeScript(
          "return document.readyState === 'complete' && !window.__beforeImport;",
        ),
      "the page to reload",
    );
    await app.screenshot("file-open-imported");
    assert.equal((await entryOf(app, "2024-05-01")).journal, "From the backup");
    await stop(app);
  });
});

describe("global shortcut", () => {
  test("the stored shortcut brings Today forward in the zen writer", async () => {
    const app = await launch();
    await skipOnboarding(app);
    const today = await pageToday(app);
    await writeJournal(app, today, "Quick thoughts");
    await app.windowId();
    assert.deepEqual(await app.invoke("toggle_window_visibility"), {
      data: null,
      success: true,
    });
    await waitFor(async () => !(await app.windowShown()), "the window to hide");

    // The stored default, Super+Ctrl+Alt+T, is registered at start.
    await xdotool("key", "--clearmodifiers", "super+ctrl+alt+t");
    await waitFor(() => app.windowShown(), "the window to come back");
    const zen = await waitFor(
      async () =>
        (
          await app.driver.findElements(By.css("[data-zen-writer] textarea"))
        )[0],
      "the zen writer",
    );
    await waitFor(
      async () => (await zen.getAttribute("value")) === "Quick thoughts",
      "today's journal in the writer",
    );
    assert.ok((await pageText(app)).includes("2 words"));

    await zen.sendKeys(" and more");
    await waitFor(
      async () =>
        (await entryOf(app, today))?.journal === "Quick thoughts and more",
      "the zen autosave",
    );
    // A window shown again paints its new layers a moment later.
    await sleep(1500);
    await app.screenshot("quick-access-zen");
    await app.driver.actions().sendKeys("\uE00C").perform(); // Escape
    await waitFor(
      async () =>
        (await app.driver.findElements(By.css("[data-zen-writer]"))).length ===
        0,
      "the writer to close",
    );
    assert.equal(
      await app.driver
        .findElement(By.id("journal-editor"))
        .getAttribute("value"),
      "Quick thoughts and more",
    );
    await stop(app);
  });
});
