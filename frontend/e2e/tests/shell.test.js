// The desktop shell end to end: start-up, the embedded page under its policy, the command bridge,
// events, links and local storage across a restart.

import assert from "node:assert/strict";
import {
  copyFile,
  mkdir,
  readdir,
  readFile,
  readlink,
  stat,
} from "node:fs/promises";
import path from "node:path";
import { after, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import {
  appsOfThisFile,
  binary,
  dataDir,
  fakeXdgOpen,
  findWindow,
  isRunning,
  makeHome,
  runProgram,
  scriptedDialogs,
  sleep,
  waitFor,
  xdotool,
} from "../support/app.js";

const { launch, restart, stop } = appsOfThisFile(after);

// WebKit's processes started by the program.
async function webProcessesOf(pid) {
  const found = [];
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, "utf8");
      const parent = Number(
        stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1],
      );
      if (parent === pid) found.push(Number(entry));
    } catch {
      // ended while we looked
    }
  }
  return found;
}

const terminate = async (child) => {
  await sleep(500);
  child.kill("SIGTERM");
};

describe("start-up", () => {
  test("a fresh data home gets a private folder with the journal and a window", async () => {
    const app = await launch();
    const folder = await stat(app.dataDir);
    assert.equal(folder.mode & 0o777, 0o700);
    const journal = await stat(path.join(app.dataDir, "journaling.sqlite"));
    assert.equal(journal.mode & 0o777, 0o600);
    assert.equal(await app.driver.getTitle(), "Journaling App");
    // The page's views come in a chunk of their own, a moment after the page has loaded.
    await waitFor(
      async () =>
        (await app.driver.executeScript(
          "return document.getElementById('root').childElementCount;",
        )) > 0,
      "the front end to mount",
    );
    await app.screenshot("fresh-start");
    await stop(app);
  });

  test("a quit exits with status 0 and a first start writes nothing", async () => {
    const home = await makeHome();
    const result = await runProgram(home, { whileRunning: terminate });
    assert.equal(result.code, 0);
    assert.equal(result.stdout, "");
    // Only the program's own lines count; the toolkit may warn about its desktop services.
    assert.doesNotMatch(result.stderr, /^(Failed to|failed to|error while)/m);
    assert.doesNotMatch(result.stderr, /saving before quitting failed/);
  });

  test("a quit once the page runs writes its edits without a word of failure", async () => {
    const home = await makeHome();
    const result = await runProgram(home, {
      env: { TAVRIN_STARTUP_TRACE: "1" },
      whileRunning: async (child, stdout) => {
        // The page's first command: its quit hook is in place.
        await waitFor(
          () => stdout().includes("startup: first-command"),
          "the page to run",
        );
        child.kill("SIGTERM");
      },
    });
    assert.equal(result.code, 0);
    assert.doesNotMatch(result.stderr, /saving before quitting failed/);
  });

  test("a journal that cannot be initialised ends start-up with status 101 and says so in a dialog", async () => {
    const home = await makeHome();
    const journal = path.join(dataDir(home), "journaling.sqlite");
    await mkdir(journal, { recursive: true });
    const dialogs = scriptedDialogs(home);
    const result = await runProgram(home, { env: dialogs.env });
    assert.equal(result.code, 101);
    const line = /^Failed to initialize database: .+$/m.exec(result.stderr);
    assert.ok(line, result.stderr);
    assert.match(
      result.stderr,
      /^error while setting up the application: .+$/m,
    );
    // Started from the desktop's menu, no one reads standard error.
    const asked = (await readFile(`${dialogs.file}.log`, "utf8"))
      .trim()
      .split("\n")
      .map((l) => JSON.parse(l));
    assert.deepEqual(asked, [
      {
        kind: "error",
        title: "Tavrin could not start",
        message: `${line[0]}\n\nThe journal: ${journal}`,
      },
    ]);
  });
});

describe("page", () => {
  test("is served under its policy: uncovered inline scripts and data images are refused", async () => {
    const app = await launch();
    const result = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const violations = [];
      document.addEventListener("securitypolicyviolation", (e) => violations.push(e.violatedDirective));
      window.__inlineRan = false;
      const script = document.createElement("script");
      script.textContent = "window.__inlineRan = true";
      document.body.appendChild(script);
      const image = new Image();
      const finish = (outcome) => fetch("/index.html").then((r) =>
        done({ inlineRan: window.__inlineRan, image: outcome, violations,
               policy: r.headers.get("content-security-policy") }));
      image.onload = () => finish("loaded");
      image.onerror = () => finish("refused");
      image.src = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";
    `);
    assert.equal(result.inlineRan, false);
    assert.equal(result.image, "refused");
    assert.ok(result.violations.some((d) => d.startsWith("script-src")));
    const directives = Object.fromEntries(
      result.policy.split(";").map((d) => {
        const [name, ...sources] = d.trim().split(/\s+/);
        return [name, sources];
      }),
    );
    assert.deepEqual(directives["default-src"], ["'self'"]);
    assert.deepEqual(directives["font-src"], ["'self'", "data:"]);
    assert.equal(directives["script-src"][0], "'self'");
    assert.equal(directives["script-src"].length, 3);
    await stop(app);
  });

  test("unknown paths fall back to the page and queries are ignored", async () => {
    const app = await launch();
    const scriptUrl = await app.driver.executeScript(
      "return document.querySelector('script[type=module]').getAttribute('src');",
    );
    const answers = await app.driver.executeAsyncScript(
      `const [script, done] = arguments;
       Promise.all(["/settings", "/settings/", script + "?v=2"].map((p) =>
         fetch(p).then(async (r) => [r.status, r.headers.get("content-type"), (await r.text()).slice(0, 15)])))
       .then(done, (e) => done(String(e)));`,
      scriptUrl,
    );
    assert.deepEqual(answers[0].slice(0, 2), [200, "text/html"]);
    assert.equal(answers[0][2], "<!doctype html>");
    assert.deepEqual(answers[1].slice(0, 2), [200, "text/html"]);
    assert.deepEqual(answers[2].slice(0, 2), [200, "text/javascript"]);
    await stop(app);
  });
});

describe("bridge", () => {
  test("a command round trip keeps the answer's text; failures reject with plain text", async () => {
    const app = await launch();
    const saved = await app.post({
      cmd: "entries_upsert",
      args: {
        date: "2024-05-06",
        gratitudes: ["tea"],
        memory: "a walk",
        accomplishments: [],
        journal: "hello",
      },
    });
    assert.equal(saved.resolved, true);
    assert.match(saved.text, /^\{"data":\{"accomplishments":/);
    const read = await app.invoke("entries_get_by_date", {
      date: "2024-05-06",
    });
    assert.equal(read.success, true);
    assert.equal(read.data.entry.journal, "hello");

    assert.deepEqual(await app.post({ cmd: "no_such_command", args: {} }), {
      resolved: false,
      text: "command no_such_command not found",
    });
    const wrong = await app.post({ cmd: "entries_get_by_date", args: {} });
    assert.deepEqual(wrong, {
      resolved: false,
      text: "command entries_get_by_date missing required key date",
    });
    await stop(app);
  });

  // Days written through the bridge, each with the given journal text and its day number.
  async function writeDays(app, count, journal) {
    await app.driver.executeAsyncScript(
      `const [count, journal, done] = arguments;
       (async () => {
         for (let day = 1; day <= count; day++) {
           const date = new Date(Date.UTC(2020, 0, day)).toISOString().slice(0, 10);
           await window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({
             cmd: "entries_upsert",
             args: { date, gratitudes: [], memory: null, accomplishments: [],
                     journal: journal + " " + day },
           }));
         }
       })().then(done, (error) => done(String(error)));`,
      count,
      journal,
    );
  }

  test("a journal's worth of answer reaches the page whole, ASCII or not", async () => {
    const app = await launch();
    // The web process extension carries the calls: postMessage is no longer WebKit's own.
    assert.equal(
      await app.driver.executeScript(
        "return String(Object.getPrototypeOf(window.webkit.messageHandlers.ipc).postMessage)" +
          ".includes('[native code]');",
      ),
      false,
    );
    const check = async (journal, days) => {
      const answer = await app.post({
        cmd: "entries_get_all_for_search",
        args: {},
      });
      assert.equal(answer.resolved, true);
      // Large enough for the shared memory file, and exactly the back end's compact text.
      assert.ok(Buffer.byteLength(answer.text) > 256 * 1024);
      assert.match(answer.text, /^\{"data":\[\{"entry":\{"accomplishments":/);
      const parsed = JSON.parse(answer.text);
      assert.equal(JSON.stringify(parsed), answer.text);
      assert.equal(parsed.data.length, days);
      assert.equal(parsed.data.at(-1).entry.journal, `${journal} 1`);
    };
    const ascii = 'plain "quoted" \\ text\twith\u0001 controls\n'.repeat(50);
    await writeDays(app, 150, ascii);
    // A large ASCII answer is decoded in the page; the page's own decoder has no say in it.
    await app.driver.executeScript(
      'TextDecoder.prototype.decode = () => "tampered";',
    );
    await check(ascii, 150);
    const mixed = 'дом 日記 café 🎵 𝄞 "q"\n'.repeat(60);
    await writeDays(app, 150, mixed); // the same days again, now with other scripts
    await check(mixed, 150);
    await stop(app);
  });

  test("a kept call answers its text once, then only that it is the same until the journal changes", async () => {
    const app = await launch();
    // For each journal: the day written, then the whole journal asked with no digest, with the one
    // it answered, with another, and once more after the day has changed by one character.
    const rounds = (journals) =>
      app.driver.executeAsyncScript(
        `const [journals, done] = arguments;
         const ipc = window.webkit.messageHandlers.ipc;
         const write = (journal) => ipc.postMessage(JSON.stringify({
           cmd: "entries_upsert",
           args: { date: "2020-01-01", gratitudes: [], memory: null, accomplishments: [], journal },
         }));
         const call = JSON.stringify({ cmd: "entries_get_all_for_search", args: {} });
         const ask = (known) => ipc.postMessage({ call, known });
         const journalOf = (answer) => answer.text && JSON.parse(answer.text).data[0].entry.journal;
         (async () => {
           const out = [];
           for (const journal of journals) {
             await write(journal);
             const first = await ask("");
             const same = await ask(first.digest);
             const other = await ask("0".repeat(64));
             await write(journal + ".");
             const changed = await ask(first.digest);
             out.push({
               read: journalOf(first) === journal,
               digest: /^[0-9a-f]{64}$/.test(first.digest),
               same: same.text === null && same.digest === first.digest,
               other: journalOf(other) === journal && other.digest === first.digest,
               changed: journalOf(changed) === journal + "." && changed.digest !== first.digest,
             });
           }
           return out;
         })().then(done, (error) => done(String(error)));`,
        journals,
      );
    // Inline, and in a memory file as ASCII and as UTF-16.
    const got = await rounds([
      "short",
      "a".repeat(300_000),
      "дом 日記 🎵 ".repeat(30_000),
    ]);
    const each = {
      read: true,
      digest: true,
      same: true,
      other: true,
      changed: true,
    };
    assert.deepEqual(got, [each, each, each]);
    await stop(app);
  });

  test("large answers at once, in turn and after a pause each keep their own text", async () => {
    const app = await launch();
    // Each day's answer alone is large enough for a memory file.
    const write = (journals) =>
      app.driver.executeAsyncScript(
        `const [journals, done] = arguments;
         (async () => {
           for (const [i, journal] of journals.entries())
             await window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({
               cmd: "entries_upsert",
               args: { date: "2020-01-0" + (i + 1), gratitudes: [], memory: null,
                       accomplishments: [], journal },
             }));
         })().then(done, (error) => done(String(error)));`,
        journals,
      );
    // The days and the whole journal asked at once; every text is kept, beside a copy made at
    // once, to be compared again after later answers.
    const round = () =>
      app.driver.executeAsyncScript(`
        const done = arguments[0];
        const post = (cmd, args) =>
          window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args }));
        const dates = ["2020-01-01", "2020-01-02", "2020-01-03"];
        Promise.all([
          ...dates.map((date) => post("entries_get_by_date", { date })),
          post("entries_get_all_for_search", {}),
        ]).then((texts) => {
          window.__kept = (window.__kept || []).concat(texts.map((t) => [t, t.split("").join("")]));
          const answers = texts.map((t) => JSON.parse(t).data);
          done({
            days: answers.slice(0, 3).map((a) => a.entry.journal),
            all: answers[3].map((a) => a.entry.journal),
            kept: window.__kept.every(([text, copy]) => text === copy),
          });
        }, (error) => done({ error: String(error) }));`);
    const check = async (journals) => {
      const got = await round();
      assert.equal(got.error, undefined);
      assert.equal(got.kept, true);
      // Compared here rather than shown: the texts are hundreds of kilobytes.
      const same = (texts, want) =>
        texts.length === want.length &&
        texts.every((text, i) => text === want[i]);
      assert.ok(
        same(got.days, journals),
        "each day's answer holds its own text",
      );
      assert.ok(
        same(got.all, [...journals].reverse()),
        "the whole journal, newest first",
      );
    };
    const ascii = "a".repeat(300_000);
    const mixed = "дом 日記 🎵 ".repeat(30_000);
    const other = "b".repeat(400_000);
    await write([ascii, mixed, other]);
    await check([ascii, mixed, other]);
    await check([ascii, mixed, other]); // asked again: the memory of the answers is written ahead
    await write([mixed, other, ascii]); // and now the same calls answer in other forms and sizes
    await check([mixed, other, ascii]);
    await sleep(4000); // quiet: what the web process kept for large answers is let go
    await check([mixed, other, ascii]);
    await stop(app);
  });

  test("bytes go beside the text and come back as bytes; the text alone keeps number arrays", async () => {
    const app = await launch();
    const target = {
      identifier: "iCloud.com.tavrin.journal",
      options: { zoneName: "LaneZone" },
    };
    const seen = await app.driver.executeAsyncScript(
      `const [target, done] = arguments;
       const ipc = window.webkit.messageHandlers.ipc;
       const withBytes = (cmd, args, bytes) =>
         ipc.postMessage({ call: JSON.stringify({ cmd, args }), bytes });
       const text = (cmd, args) => ipc.postMessage(JSON.stringify({ cmd, args }));
       const failure = (promise) =>
         promise.then((answer) => "resolved with " + String(answer), (error) => error.message);
       const same = (a, b) => a.length === b.length && a.every((value, i) => value === b[i]);
       // Every byte value, over the size from which bytes go in a memory file.
       const large = new Uint8Array(3 * 1024 * 1024 + 5).map((_, i) => (i * 7919) % 256);
       (async () => {
         const out = {};
         const key = await withBytes("derive_key", { passphrase: "p", salt: "c2FsdA==" }, {});
         const keyText = await text("derive_key", { passphrase: "p", salt: "c2FsdA==" });
         out.key = { bytes: key instanceof Uint8Array, text: keyText, same: keyText === JSON.stringify([...key]) };

         // A view into a larger buffer sends only what it shows; a bare ArrayBuffer sends it all.
         const holder = new Uint8Array(large.length + 16);
         holder.set(large, 8);
         const sealed = await withBytes("encrypt_data", {},
           { data: holder.subarray(8, 8 + large.length), key: key.buffer });
         const opened = await withBytes("decrypt_data", {}, { encryptedData: sealed, key });
         out.large = { sealed: sealed.length - large.length, opened: opened instanceof Uint8Array && same(opened, large) };

         // The text alone: number arrays in, the answer's text an array of numbers.
         const small = [0, 9, 10, 99, 100, 255];
         const smallSealed = await withBytes("encrypt_data", {}, { data: new Uint8Array(small), key });
         const openedText = await text("decrypt_data", { encryptedData: [...smallSealed], key: [...key] });
         out.text = openedText;

         // A cloud record written and read through the bridge, bytes both ways.
         await text("cloudkit_ensure_target", { target });
         await withBytes("cloudkit_write_artifact", { target, metadata: { artifactId: "lane.tavrin.sync.enc" } },
           { payload: large });
         const read = await withBytes("cloudkit_read_artifact", { target, artifactId: "lane.tavrin.sync.enc" }, {});
         out.record = read instanceof Uint8Array && same(read, large);

         out.failures = [
           await failure(withBytes("encrypt_data", {}, { data: large, key: new Uint8Array(3) })),
           await failure(withBytes("decrypt_data", {}, { encryptedData: new Uint8Array(23), key })),
           await failure(withBytes("encrypt_data", {}, { key })),
           await failure(withBytes("no_such_command", {}, { data: large })),
           await failure(withBytes("derive_key", { salt: "c2FsdA==" }, { passphrase: new Uint8Array(1) })),
           await failure(withBytes("encrypt_data", {}, { data: [1, 2], key })),
         ];
         return out;
       })().then(done, (error) => done({ error: String(error) }));`,
      target,
    );
    assert.equal(seen.error, undefined);
    assert.equal(seen.key.bytes, true);
    assert.match(seen.key.text, /^\[(\d{1,3},){31}\d{1,3}\]$/);
    assert.equal(seen.key.same, true);
    assert.deepEqual(seen.large, { sealed: 40, opened: true });
    assert.equal(seen.text, "[0,9,10,99,100,255]");
    assert.equal(seen.record, true);
    assert.deepEqual(seen.failures, [
      "Invalid key length",
      "Invalid encrypted data: too short",
      "command encrypt_data missing required key data",
      "command no_such_command not found",
      "invalid args `passphrase` for command `derive_key`: invalid type: binary, expected a string",
      "the bridge takes a JSON text",
    ]);
    assert.equal(
      await app.driver.executeScript(
        "return window.webkit.messageHandlers.ipc.takesBytes;",
      ),
      true,
    );
    await stop(app);
  });

  test("without the web process extension, the page is told to send bytes in the text", async () => {
    // The program alone in a folder of its own: no extension beside it.
    const program = path.join(await makeHome(), "tavrin");
    await copyFile(binary, program);
    const app = await launch({ program });
    const seen = await app.driver.executeAsyncScript(
      `const done = arguments[0];
       const ipc = window.webkit.messageHandlers.ipc;
       const text = async (cmd, args) => JSON.parse(await ipc.postMessage(JSON.stringify({ cmd, args })));
       const data = Array.from({ length: 300 * 1024 }, (_, i) => (i * 31) % 256);
       (async () => {
         const key = await text("derive_key", { passphrase: "p", salt: "c2FsdA==" });
         const sealed = await text("encrypt_data", { data, key });
         const opened = await text("decrypt_data", { encryptedData: sealed, key });
         const refused = await ipc
           .postMessage({ call: JSON.stringify({ cmd: "derive_key", args: {} }), bytes: {} })
           .then(() => "resolved", (error) => (error instanceof Error ? error.message : String(error)));
         return {
           takesBytes: ipc.takesBytes ?? null,
           key: key.length,
           opened: opened.length === data.length && opened.every((value, i) => value === data[i]),
           refused,
         };
       })().then(done, (error) => done({ error: String(error) }));`,
    );
    assert.deepEqual(seen, {
      takesBytes: null,
      key: 32,
      opened: true,
      refused: "the bridge takes a JSON text",
    });
    await stop(app);
  });

  test("each answer reaches the call that asked: many at once, and none across a reload", async () => {
    const app = await launch();
    await writeDays(app, 60, "x".repeat(8000));
    // WebKit's memory monitor opens files of /proc and /sys once, whenever it starts: not ours.
    const openFiles = async () => {
      let count = 0;
      for (const pid of [app.pid, ...(await webProcessesOf(app.pid))]) {
        for (const fd of await readdir(`/proc/${pid}/fd`)) {
          const target = await readlink(`/proc/${pid}/fd/${fd}`).catch(
            () => "",
          );
          if (!/^\/(proc|sys)\//.test(target)) count += 1;
        }
      }
      return count;
    };
    const before = await openFiles();
    const dates = await app.driver.executeAsyncScript(`
      const done = arguments[0];
      const post = (cmd, args) =>
        window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({ cmd, args }));
      const asked = [];
      for (let day = 60; day >= 1; day--)
        asked.push(new Date(Date.UTC(2020, 0, day)).toISOString().slice(0, 10));
      Promise.all([
        ...asked.map((date) => post("entries_get_by_date", { date })),
        post("entries_get_all_for_search", {}),
        post("entries_get_all_for_search", {}),
      ]).then((texts) => done({
        asked,
        got: texts.slice(0, asked.length).map((t) => JSON.parse(t).data.entry.date),
        all: texts.slice(asked.length).map((t) => JSON.parse(t).data.length),
      }));`);
    assert.deepEqual(dates.got, dates.asked);
    assert.deepEqual(dates.all, [60, 60]);

    // A reload while large answers are on their way: the new page's calls get their own answers.
    await app.driver.executeScript(`
      for (let i = 0; i < 3; i++)
        window.webkit.messageHandlers.ipc.postMessage(
          JSON.stringify({ cmd: "entries_get_all_for_search", args: {} }));
      window.__beforeReload = true;
      location.reload();`);
    await waitFor(
      () =>
        app.driver.executeScript(
          "return document.readyState === 'complete' && !window.__beforeReload;",
        ),
      "the reloaded page",
    );
    const read = await app.invoke("entries_get_by_date", {
      date: "2020-01-07",
    });
    assert.equal(read.data.entry.journal, `${"x".repeat(8000)} 7`);
    await sleep(1000);
    // The memory files of the answers are all closed again.
    assert.ok(
      (await openFiles()) <= before + 2,
      `${before} -> ${await openFiles()}`,
    );
    await stop(app);
  });

  test("backup files named on the command line reach the page once each, in order", async () => {
    // Two backups of one day, told apart by their text.
    const source = await makeHome();
    const dialogs = scriptedDialogs(source);
    const exporter = await launch({
      home: source,
      env: dialogs.env,
    });
    const backups = {};
    for (const name of ["first", "second"]) {
      backups[name] = path.join(source, `${name}.tavrin`);
      await dialogs.answer({ save: backups[name] });
      await exporter.invoke("entries_upsert", {
        date: "2024-05-06",
        gratitudes: [],
        memory: null,
        accomplishments: [],
        journal: name,
      });
      await exporter.invoke("database_export");
    }
    await stop(exporter);

    // The page asks about each file as it arrives: yes to the first, no to the next.
    const app = await launch({
      args: [backups.first, "skip.TAVRIN", "skip.tavrin.enc", backups.second],
      prompts: "ignore",
    });
    for (const accept of [true, false]) {
      const prompt = await waitFor(
        () => app.driver.switchTo().alert(),
        "an import confirmation",
      );
      await (accept ? prompt.accept() : prompt.dismiss());
    }
    await waitFor(
      async () =>
        (await app.invoke("entries_get_by_date", { date: "2024-05-06" })).data
          .entry?.journal === "first",
      "the first file imported",
    );
    // The reloaded page subscribes again and gets nothing again: each event went out once.
    await sleep(3000);
    await assert.rejects(app.driver.switchTo().alert());
    await stop(app);
  });
});

describe("window", () => {
  test("gaining the focus is sent to the page; closing without a tray host minimises", async () => {
    const app = await launch();
    const id = await app.windowId();
    await app.recordEvents("window-focused");
    await xdotool("windowminimize", "--sync", id);
    await xdotool("windowactivate", "--sync", id);
    await waitFor(
      async () =>
        (await app.recordedEvents()).some(
          (e) => e.name === "window-focused" && e.payload === null,
        ),
      "the window-focused event",
    );

    // No status-bar host runs here, so closing must leave a way back: the window is minimised,
    // the program goes on and the page is kept as it was.
    await app.driver.executeScript("window.__marker = 42;");
    await xdotool("key", "--clearmodifiers", "alt+F4");
    await waitFor(
      async () => !(await app.windowShown()),
      "the window to close",
    );
    assert.ok(isRunning(app.pid));
    await xdotool("windowactivate", "--sync", id);
    await waitFor(() => app.windowShown(), "the window to come back");
    assert.equal(await app.driver.executeScript("return window.__marker;"), 42);
    await stop(app);
  });

  test("Ctrl+Q quits with status 0", async () => {
    const home = await makeHome();
    const result = await runProgram(home, {
      whileRunning: async (child) => {
        const id = await findWindow(child.pid);
        await xdotool("windowactivate", "--sync", id);
        await xdotool("key", "--clearmodifiers", "ctrl+q");
      },
    });
    assert.deepEqual([result.code, result.signal], [0, null]);
  });
});

describe("links", () => {
  test("blank-target links go to the URL opener and the window stays on the app", async () => {
    const home = await makeHome();
    const { opened, path: PATH } = await fakeXdgOpen(home);
    const app = await launch({ home, env: { PATH } });
    await app.skipTour();
    await app.driver.executeScript(`
      for (const [id, href, target] of [
        ["outside", "https://example.com/blank", "_blank"],
        ["same", "https://example.com/same", ""],
        ["file", "file:///etc/hostname", "_blank"],
      ]) {
        const a = document.createElement("a");
        a.id = id; a.href = href; a.textContent = id;
        if (target) a.target = target;
        a.style = "display:block;font-size:40px";
        document.body.prepend(a);
      }`);
    for (const id of ["same", "file", "outside"]) {
      await app.driver.findElement(By.id(id)).click();
    }
    await waitFor(
      () => readFile(opened, "utf8").catch(() => ""),
      "the URL opener",
    );
    await sleep(500);
    assert.equal(await readFile(opened, "utf8"), "https://example.com/blank\n");
    assert.match(await app.driver.getCurrentUrl(), /^tavrin:\/\/localhost\//);
    await stop(app);
  });
});

describe("local storage", () => {
  test("survives a restart on the same data home", async () => {
    const app = await launch();
    await app.driver.executeScript(
      "localStorage.setItem('e2e-key', JSON.stringify({ kept: true }));",
    );
    const again = await restart(app);
    assert.equal(
      await again.driver.executeScript(
        "return localStorage.getItem('e2e-key');",
      ),
      '{"kept":true}',
    );
    await stop(again);
  });
});
