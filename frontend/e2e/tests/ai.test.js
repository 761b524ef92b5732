// The AI assistant end to end, in the real program against a chat-completions provider on
// 127.0.0.1: the key saved from the AI tab, the provider and base URL chosen there, the presets
// and the autofill of the Today view, a slow and a failing answer, the undo in the Today view and
// the zen writer, the zen writer's autofill and AI bar, and "Clear Setup" leaving no key for the
// next start.

import assert from "node:assert/strict";
import { once } from "node:events";
import http from "node:http";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { appsOfThisFile, makeHome, waitFor, xdotool } from "../support/app.js";
import { privateKeyring } from "../support/keyring.js";
import { button, click } from "../support/ui.js";

const { launch, restart, stop } = appsOfThisFile(after);

const KEY = "sk-e2e-7f3a";
const IMPROVE = "Improve the language while keeping the same meaning and tone.";

/**
 * A chat-completions provider that answers from a script, one reply per request in order, and
 * keeps each request's key header, path and body. A held reply waits until it is released.
 */
async function fakeProvider() {
  const requests = [];
  const script = [];
  const server = http.createServer((request, response) => {
    let body = "";
    request.setEncoding("utf8");
    request.on("data", (chunk) => (body += chunk));
    request.on("end", async () => {
      requests.push({
        authorization: request.headers.authorization,
        path: request.url,
        body: JSON.parse(body),
      });
      const reply = script.shift() ?? { status: 500, text: "unscripted" };
      await reply.held;
      response.statusCode = reply.status ?? 200;
      if (reply.text !== undefined) {
        response.end(reply.text);
        return;
      }
      response.setHeader("Content-Type", "application/json");
      response.end(
        JSON.stringify({ choices: [{ message: { content: reply.content } }] }),
      );
    });
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  return {
    server,
    requests,
    baseUrl: `http://127.0.0.1:${server.address().port}/v1`,
    answer: (content) => script.push({ content }),
    fail: (status, text) => script.push({ status, text }),
    /** Scripts a reply that waits; returns the function that lets it go. */
    hold(content) {
      let release;
      script.push({ content, held: new Promise((r) => (release = r)) });
      return release;
    },
  };
}

let app;
let provider;
let keyring;

const find = (css) => app.driver.findElement(By.css(css));
const valueOf = async (css) => (await find(css)).getAttribute("value");

/** Waits until an element whose own text is exactly `text` is shown. */
const shows = (text) =>
  waitFor(async () => {
    const found = await app.driver.findElements(
      By.xpath(`//*[normalize-space(text())=${JSON.stringify(text)}]`),
    );
    for (const element of found) if (await element.isDisplayed()) return true;
    return false;
  }, `"${text}" on the page`);

/** Clicks the button whose text is exactly `label`, once it is enabled. */
const clickButton = (label) => click(app, button(label));

/** Presses keys in the program's window as the keyboard would (physical keys). */
async function press(keys) {
  await xdotool("windowactivate", "--sync", await app.windowId());
  await xdotool("key", "--clearmodifiers", keys);
}

/** Waits until the field `css` holds `text`. */
const holds = (css, text) =>
  waitFor(async () => (await valueOf(css)) === text, `${css} to hold ${text}`);

async function openAiSettings() {
  const settings = await waitFor(
    () => find('button[title="Settings"]'),
    "the settings button",
  );
  await settings.click();
  await clickButton("AI");
  await shows("AI Assistant");
}

const closeSettings = () =>
  app.driver
    .findElement(By.xpath('//button[span[text()="Close settings"]]'))
    .click();

/** Opens the zen writer from the Today journal, as its click does. */
async function openZen() {
  // A click that lands on a layer still closing over the journal is tried again.
  await waitFor(
    async () => (await find("#journal-editor").click(), true),
    "a click on the journal",
  );
  return waitFor(() => find("[data-zen-writer] textarea"), "the zen writer");
}

/** Writes `text` as the day's journal through the zen writer, as a user of Today does. */
async function writeJournal(text) {
  const zen = await openZen();
  // Typing over the whole text replaces it.
  await app.driver.executeScript("arguments[0].select();", zen);
  await zen.sendKeys(text);
  await zen.sendKeys(Key.ESCAPE);
  await holds("#journal-editor", text);
}

const prompt = (request) => request.body.messages[1].content;

describe("AI assistant", () => {
  // Hooks registered inside `before` would run as soon as it ends.
  after(async () => {
    if (app) await stop(app);
    provider?.server.close();
    await keyring?.stop().catch(() => {});
  });

  before(async () => {
    const home = await makeHome();
    keyring = await privateKeyring(home);
    provider = await fakeProvider();
    app = await launch({ home, env: { ...keyring.env } });
    await app.skipTour();
  });

  test("the AI tab saves the key and points the assistant at the provider", async () => {
    await openAiSettings();
    await shows("Get Started with AI");
    await find("#api-key").sendKeys(KEY);
    await clickButton("Save & Enable AI");
    await shows("AI Ready");
    await shows("API key saved securely. AI features are now enabled!");
    assert.deepEqual(await app.invoke("ai_key_status"), {
      data: { hasKey: true },
      success: true,
    });

    await clickButton("Advanced Settings");
    await find('#ai-provider option[value="openai-compatible"]').click();
    await find("#base-url").sendKeys(provider.baseUrl);
    assert.equal(await valueOf("#ai-model"), "custom-model");
    await closeSettings();
  });

  test("Improve replaces the journal with the answer; Summarize appends it", async () => {
    await find("header nav")
      .findElement(By.xpath('.//button[contains(., "Today")]'))
      .click();
    await waitFor(
      () => find("#journal-editor:not([readonly])"),
      "the Today journal",
    );
    const text = "went to the market and buyed apples";
    await writeJournal(text);

    const improved = "I went to the market and bought apples.";
    provider.answer(improved);
    await press("ctrl+shift+1");
    await holds("#journal-editor", improved);
    await shows("Applied: Improve Language");
    assert.deepEqual(provider.requests[0], {
      authorization: `Bearer ${KEY}`,
      path: "/v1/chat/completions",
      body: {
        messages: [
          {
            content: provider.requests[0].body.messages[0].content,
            role: "system",
          },
          { content: `${text}\n---\n${IMPROVE}`, role: "user" },
        ],
        model: "custom-model",
        temperature: 0.7,
      },
    });

    provider.answer("Apples bought.");
    await press("ctrl+shift+2");
    const summed = `${improved}\n\n---\n\nApples bought.`;
    await holds("#journal-editor", summed);
    assert.equal(
      prompt(provider.requests[1]),
      `${improved}\n---\nProvide a concise summary of this entry.`,
    );
    // The view's autosave stores what the AI wrote.
    const today = await app.driver.executeScript(
      `const d = new Date(), pad = (n) => String(n).padStart(2, "0");
       return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());`,
    );
    await waitFor(
      async () =>
        (await app.invoke("entries_get_by_date", { date: today })).data.entry
          ?.journal === summed,
      "the AI's text to be saved",
    );
  });

  test("autofill fills only the empty fields", async () => {
    await find("#memory").sendKeys("Kept memory");
    provider.answer(
      '```json\n{"gratitude": "Fresh apples", "memory": "The market", "accomplishments": "Shopping, Cooking"}\n```',
    );
    await press("ctrl+shift+4");
    await holds("#gratitude", "Fresh apples");
    await holds("#accomplishments", "Shopping, Cooking");
    assert.equal(await valueOf("#memory"), "Kept memory");
    await shows(
      "Filled: Gratitude, Accomplishments. Existing content was preserved.",
    );
    assert.match(
      prompt(provider.requests.at(-1)),
      /\nJournal Entry:\nI went to the market/,
    );
  });

  test("the journal is read-only while a slow answer is awaited", async () => {
    const before = await valueOf("#journal-editor");
    const count = provider.requests.length;
    const release = provider.hold("Slowly improved.");
    await press("ctrl+shift+1");
    await waitFor(
      () => provider.requests.length > count,
      "the request to arrive",
    );
    assert.equal(
      await find("#journal-editor").getAttribute("readonly"),
      "true",
    );
    await find('[aria-label="AI is working"]');
    assert.equal(await valueOf("#journal-editor"), before);
    // The card's autofill runs beside the preset; every field holds text.
    provider.answer('{"gratitude": "More apples"}');
    await clickButton("Autofill other fields");
    await shows("No Changes Made");
    assert.equal(await valueOf("#gratitude"), "Fresh apples");
    release();
    await holds("#journal-editor", "Slowly improved.");
    await waitFor(
      async () =>
        (await find("#journal-editor").getAttribute("readonly")) === null,
      "the journal to be editable again",
    );
  });

  test("a failing provider shows AI Error and leaves the text", async () => {
    provider.fail(500, "model overloaded");
    await press("ctrl+shift+1");
    await shows("AI Error");
    await shows(
      "Network error: API returned error 500 Internal Server Error: model overloaded",
    );
    assert.equal(await valueOf("#journal-editor"), "Slowly improved.");
  });

  test("a long error wraps inside its toast", async () => {
    const word = "overloaded_".repeat(40);
    provider.fail(500, word);
    await press("ctrl+shift+1");
    await shows("AI Error");
    // Measured once the toast has slid in.
    const layout = await waitFor(
      () =>
        app.driver.executeScript(
          `for (const toast of document.querySelectorAll("[data-swipe-direction]")) {
             if (!toast.textContent.includes(arguments[0]) || toast.getAnimations().length > 0) continue;
             const box = toast.getBoundingClientRect();
             const text = [...toast.querySelectorAll("*")].find(
               (e) => e.children.length === 0 && e.textContent.includes(arguments[0]));
             const r = text.getBoundingClientRect();
             return { inside: r.left >= box.left && r.right <= box.right + 0.5,
                      scrolls: text.scrollWidth > text.clientWidth,
                      page: document.documentElement.scrollWidth <= innerWidth };
           }
           return null;`,
          word,
        ),
      "the error's toast",
    );
    assert.deepEqual(layout, { inside: true, scrolls: false, page: true });
    await app.screenshot("ai-long-error");
  });

  test("an answer holding markup is only text", async () => {
    const markup = '<img src="x" onerror="window.__pwned = 1"> **Safe**';
    provider.answer(markup);
    await press("ctrl+shift+1");
    await holds("#journal-editor", markup);
    await find("#journal-editor-preview strong");
    assert.equal(
      await app.driver.executeScript(
        `return window.__pwned === undefined &&
           document.querySelector("#journal-editor-preview [onerror], script:not([src])") === null;`,
      ),
      true,
    );
  });

  test("in the Today view Control+Z takes back a preset", async () => {
    const before = await valueOf("#journal-editor");
    provider.answer("Replaced wholesale.");
    await press("ctrl+shift+1");
    await holds("#journal-editor", "Replaced wholesale.");
    await press("ctrl+z");
    await holds("#journal-editor", before);
    await shows("Reversed: Improve Language");
  });

  test("in the zen writer Control+Z takes back typing after a preset, then the preset, and nothing before it", async () => {
    // A word typed and deleted long before, in a field under the writer.
    const memory = await valueOf("#memory");
    await find("#memory").sendKeys(" echo", ...Array(5).fill(Key.BACK_SPACE));
    await holds("#memory", memory);
    await writeJournal("zen text");
    const zen = await openZen();
    // A word typed and deleted long before the preset.
    await zen.sendKeys(" harbour", ...Array(8).fill(Key.BACK_SPACE));
    await holds("[data-zen-writer] textarea", "zen text");
    provider.answer("Zen text, improved.");
    await press("ctrl+shift+1");
    await holds("[data-zen-writer] textarea", "Zen text, improved.");
    // Typing after the preset is taken back first: it is not lost with it.
    await zen.sendKeys(" More");
    await press("ctrl+z");
    await holds("[data-zen-writer] textarea", "Zen text, improved.");
    await press("ctrl+z");
    await holds("[data-zen-writer] textarea", "zen text");
    await shows("Reversed: Improve Language");
    // The text before the preset was the program's to put back; the web
    // view's history of what was typed before it does not reach it.
    await press("ctrl+z");
    await press("ctrl+z");
    await zen.sendKeys("!");
    await holds("[data-zen-writer] textarea", "zen text!");
    await zen.sendKeys(Key.BACK_SPACE, Key.ESCAPE);
    await holds("#journal-editor", "zen text");
    assert.equal(await valueOf("#memory"), memory);
  });

  test("the zen writer's autofill fills only blank fields, and Control+Z empties them again", async () => {
    for (const id of ["memory", "accomplishments"]) {
      await app.driver.executeScript(
        "arguments[0].select();",
        await find(`#${id}`),
      );
      await find(`#${id}`).sendKeys(Key.BACK_SPACE);
      await holds(`#${id}`, "");
    }
    const gratitude = await valueOf("#gratitude");
    assert.notEqual(gratitude, "");
    const zen = await openZen();
    provider.answer(
      '{"gratitude": "Sunny", "memory": "The market", "accomplishments": "Shopping\\nCooking"}',
    );
    await press("ctrl+shift+4");
    await shows(
      "Filled: Memory, Accomplishments. Existing content was preserved.",
    );
    await holds("#memory", "The market");
    await holds("#accomplishments", "Shopping\nCooking");
    assert.equal(await valueOf("#gratitude"), gratitude);
    await press("ctrl+z");
    await shows("Reverted autofill changes");
    await zen.sendKeys(Key.ESCAPE);
    await holds("#memory", "");
    await holds("#accomplishments", "");
    assert.equal(await valueOf("#gratitude"), gratitude);
  });

  test("the zen writer's AI bar unfolds clear of the day's todos, in both themes", async () => {
    const today = await app.driver.executeScript(
      `const d = new Date(), pad = (n) => String(n).padStart(2, "0");
       return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());`,
    );
    for (const title of [
      "Buy bread",
      "Call the plumber about the dripping kitchen tap before Friday",
      "Water the plants",
    ]) {
      await app.invoke("todos_create", { date: today, title });
    }
    for (const [width, height] of [
      [1280, 900],
      [800, 600],
    ]) {
      await app.driver.manage().window().setRect({ width, height });
      await waitFor(
        () =>
          app.driver.executeScript(
            "return innerWidth === arguments[0];",
            width,
          ),
        `a ${width} pixel window`,
      );
      for (let turn = 0; turn < 2; turn += 1) {
        await press("ctrl+shift+t");
        const theme = await app.driver.executeScript(
          "return document.documentElement.className;",
        );
        const zen = await openZen();
        await waitFor(
          async () =>
            (await app.driver.findElements(By.css("[data-zen-writer] li")))
              .length === 3,
          "the day's todos in the writer",
        );
        // Unfolded as a keyboard user does, by the focus.
        await app.driver.executeScript(
          "document.querySelector(\"[aria-label='Show AI prompts']\").focus();",
        );
        const autofill = await waitFor(async () => {
          const found = await app.driver.findElements(
            By.xpath("//button[contains(., 'Autofill other fields')]"),
          );
          return found[0] && (await found[0].isDisplayed())
            ? found[0]
            : undefined;
        }, "the unfolded AI bar");
        await waitFor(
          () =>
            app.driver.executeScript(
              "return arguments[0].closest('.group').getAnimations({ subtree: true }).length === 0;",
              autofill,
            ),
          "the AI bar to settle",
        );
        const covered = await app.driver.executeScript(
          `const bar = arguments[0].closest(".group").getBoundingClientRect();
           const zen = document.querySelector("[data-zen-writer]");
           const others = [...zen.querySelectorAll("li, input[aria-label='Font size']")];
           others.push([...zen.querySelectorAll("span")].find((s) => s.textContent.endsWith(" words")));
           return others.filter((e) => {
             const r = e.getBoundingClientRect();
             return r.left < bar.right && r.right > bar.left && r.top < bar.bottom && r.bottom > bar.top;
           }).map((e) => e.textContent || e.getAttribute("aria-label"));`,
          autofill,
        );
        await app.screenshot(`zen-ai-bar-${width}-${theme}`);
        assert.deepEqual(
          covered,
          [],
          `at ${width}×${height} in the ${theme} theme`,
        );
        await zen.sendKeys(Key.ESCAPE);
        await waitFor(
          async () =>
            (await app.driver.findElements(By.css("[data-zen-writer]")))
              .length === 0,
          "the writer to close",
        );
      }
    }
  });

  test("Clear Setup removes the key: the next start has none", async () => {
    await openAiSettings();
    await clickButton("Clear Setup");
    await shows("Your API key has been removed");
    await shows("Get Started with AI");
    assert.deepEqual(await app.invoke("ai_key_status"), {
      data: { hasKey: false },
      success: true,
    });

    app = await restart(app);
    await openAiSettings();
    await shows("Get Started with AI");
    const ai = await app.driver.executeScript(
      'return JSON.parse(localStorage.getItem("journaling-app-settings")).ai;',
    );
    assert.equal(ai.hasSavedKey, false);
    assert.equal(ai.enabled, false);
    assert.equal(ai.baseUrl, provider.baseUrl);
  });
});
