// Starts the real program (the end-to-end test build) and drives it through WebKitWebDriver.
//
//   const app = await startApp({ args: ["backup.tavrin"] });
//   const entry = await app.invoke("entries_get_by_date", { date: "2024-01-02" });
//   await app.screenshot("after-save");
//   const again = await app.restart(); // same data home
//   await again.stop();
//
// Each instance has its own home folder (HOME and the XDG folders inside it) unless one is given,
// and its own WebKitWebDriver on a free port, started with the instance's environment: the
// driver starts the program, which inherits it.

import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { createWriteStream, existsSync, readFileSync, rmSync } from "node:fs";
import {
  chmod,
  mkdir,
  mkdtemp,
  readdir,
  readlink,
  stat,
  writeFile,
} from "node:fs/promises";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Builder, By } from "selenium-webdriver";

// For scripts outside the test folder, which cannot resolve the driver's package themselves.
export { Key } from "selenium-webdriver";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../../..");

/** The program under test: the end-to-end build unless TAVRIN_E2E_BINARY names another. */
export const binary =
  process.env.TAVRIN_E2E_BINARY ??
  path.join(repoRoot, "build-e2e/backend/shell/tavrin");

/** Where screenshots and logs of failed runs go. */
export const resultsDir = path.join(repoRoot, "frontend/test-results/e2e");

/** Generous: CI machines may have two cores and run a WebKit build per instance. */
export const TIMEOUT_MS = 60_000;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** `promise`, or a failure naming `what` once `timeoutMs` has passed without it settling. */
export async function bounded(promise, what, timeoutMs = TIMEOUT_MS) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`timed out waiting for ${what}`)),
      timeoutMs,
    );
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Ends a child process of the tests: SIGTERM, then SIGKILL if it is still there after
 * `timeoutMs`. Resolves once it has exited; true if it needed the SIGKILL.
 */
export async function endProcess(child, timeoutMs = TIMEOUT_MS) {
  const gone = () => child.exitCode !== null || child.signalCode !== null;
  if (gone()) return false;
  const exited = once(child, "exit");
  child.kill("SIGTERM");
  try {
    await bounded(exited, `process ${child.pid} to exit`, timeoutMs);
    return false;
  } catch {
    if (!gone()) child.kill("SIGKILL");
    await exited;
    return true;
  }
}

/** Polls `check` until it returns a truthy value, which is returned. */
export async function waitFor(check, what, timeoutMs = TIMEOUT_MS) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  while (Date.now() < deadline) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    await sleep(100);
  }
  throw new Error(
    `timed out waiting for ${what}${lastError ? `: ${lastError.message}` : ""}`,
  );
}

async function freePort() {
  const server = net.createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  await once(server, "close");
  return port;
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}

const homes = [];
process.on("exit", () => {
  if (process.env.TAVRIN_E2E_KEEP) return;
  for (const home of homes) rmSync(home, { recursive: true, force: true });
});

// Programs and drivers of instances not yet stopped. A test file ended from outside (the runner's
// time limit) takes them along: left running, they would hold the display's windows and grabs
// for the next files.
const started = new Set();
for (const signal of ["SIGTERM", "SIGINT"]) {
  process.once(signal, () => {
    for (const pid of started) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {
        // already gone
      }
    }
    process.exit(1);
  });
}

/**
 * A fresh home folder for one instance (or several, to restart on the same data). Removed when
 * the test process ends, unless TAVRIN_E2E_KEEP is set.
 */
export async function makeHome() {
  const home = await mkdtemp(path.join(tmpdir(), "tavrin-e2e-"));
  homes.push(home);
  return home;
}

// The mapped main windows of a process. xdotool gives up when a window vanishes while it
// searches (the toolkit makes and drops helper windows), so a failed search is tried again.
async function shownWindows(pid) {
  return waitFor(async () => {
    try {
      const found = await xdotool(
        "search",
        "--all", // pid and name together: by default xdotool takes either
        "--onlyvisible",
        "--pid",
        String(pid),
        "--name",
        "^Tavrin$",
      );
      return { ids: found ? found.split("\n") : [] };
    } catch (error) {
      // xdotool also exits 1 when nothing matched, without an X error
      if (!/X Error/.test(error.message)) return { ids: [] };
      return undefined;
    }
  }, "a clean window search").then((r) => r.ids);
}

/** The id of the program's main window, waiting until it is shown. */
export async function findWindow(pid) {
  const ids = await waitFor(async () => {
    const found = await shownWindows(pid);
    return found.length > 0 && found;
  }, "the main window");
  return ids[0];
}

/** Runs xdotool on the test display and returns what it printed. */
export function xdotool(...args) {
  return new Promise((resolve, reject) => {
    execFile("xdotool", args, { timeout: TIMEOUT_MS }, (error, stdout) =>
      error ? reject(error) : resolve(stdout.trim()),
    );
  });
}

/** The environment of an instance living in `home`, with `extra` on top. */
export function appEnvironment(home, extra = {}) {
  return {
    ...process.env,
    HOME: path.join(home, "home"),
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CONFIG_HOME: path.join(home, "config"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    XDG_RUNTIME_DIR: path.join(home, "runtime"),
    ...extra,
  };
}

/** The program's data directory inside an instance's home. */
export function dataDir(home) {
  return path.join(home, "data", "com.kelvaro.tavrin");
}

async function prepareHome(home) {
  for (const dir of ["home", "data", "config", "cache"]) {
    await mkdir(path.join(home, dir), { recursive: true });
  }
  await mkdir(path.join(home, "runtime"), { recursive: true, mode: 0o700 });
}

// The program started by the driver: the driver's child running `program`.
async function findAppPid(driverPid, program) {
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid !== driverPid) continue;
      const exe = await readlink(`/proc/${entry}/exe`);
      if (path.resolve(exe) === path.resolve(program)) return Number(entry);
    } catch {
      // the process ended while we looked
    }
  }
  return undefined;
}

export function isRunning(pid) {
  try {
    process.kill(pid, 0);
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return (
      stat.slice(stat.lastIndexOf(")") + 2, stat.lastIndexOf(")") + 3) !== "Z"
    );
  } catch {
    return false;
  }
}

/** One running program with its driver. */
export class App {
  /** `fields`: home, env, args, prompts, driver, driverProcess, pid, log. */
  constructor(fields) {
    Object.assign(this, fields);
  }

  /** The data directory of this instance. */
  get dataDir() {
    return dataDir(this.home);
  }

  /** The X window id of the main window (found while it is shown). */
  async windowId() {
    this.window ??= await findWindow(this.pid);
    return this.window;
  }

  /** Clicks the first button whose text holds `label`, waiting for one to be there. */
  async clickButton(label) {
    const button = await waitFor(async () => {
      for (const b of await this.driver.findElements(By.css("button"))) {
        if ((await b.getText()).includes(label)) return b;
      }
      return undefined;
    }, `the ${label} button`);
    await button.click();
  }

  /**
   * Presses keys on the main window as a user would, through the X server: xdotool key names,
   * one combination per argument ("ctrl+z", "Escape").
   */
  async pressKeys(...keys) {
    await xdotool("windowactivate", "--sync", await this.windowId());
    await xdotool("key", "--clearmodifiers", ...keys);
  }

  /**
   * Sends `repeats` presses of `key` as fast as the X server takes them, the way the repeats of a
   * held key pile up while the page is busy.
   */
  async holdKey(key, repeats) {
    await xdotool("windowactivate", "--sync", await this.windowId());
    const presses = Array.from({ length: repeats }, () => key);
    await xdotool("key", "--clearmodifiers", "--delay", "0", ...presses);
  }

  /** Whether the main window is mapped (neither hidden nor minimised). */
  async windowShown() {
    return (await shownWindows(this.pid)).length > 0;
  }

  /**
   * Sends one message through the page's bridge exactly as the front end does and returns
   * { resolved, text }: the answer's JSON text, or the rejection's plain text.
   */
  async post(message) {
    return this.driver.executeAsyncScript(
      `const [message, done] = arguments;
       window.webkit.messageHandlers.ipc.postMessage(JSON.stringify(message)).then(
         (text) => done({ resolved: true, text }),
         (error) => done({ resolved: false, text: error instanceof Error ? error.message : String(error) }));`,
      message,
    );
  }

  /** Runs a command; resolves with its parsed answer, throws with the rejection text. */
  async invoke(cmd, args = {}) {
    const answer = await this.post({ cmd, args });
    if (!answer.resolved) throw new Error(answer.text);
    return JSON.parse(answer.text);
  }

  /**
   * Starts recording an event in the page (window.__e2eEvents) and tells the shell to deliver
   * it. Events already delivered to a listener of the front end's own are not seen again.
   */
  async recordEvents(name) {
    await this.driver.executeScript(
      `if (!window.__e2eEvents) {
         window.__e2eEvents = [];
         const previous = window.__tavrinEvent;
         window.__tavrinEvent = (name, payload) => {
           window.__e2eEvents.push({ name, payload });
           if (previous) previous(name, payload);
         };
       }`,
    );
    return this.post({ listen: name });
  }

  /** The events recorded so far, in the order the page received them. */
  async recordedEvents() {
    return this.driver.executeScript("return window.__e2eEvents || [];");
  }

  /** Closes the first-run tour that a fresh data home shows over the journal. */
  async skipTour() {
    const skip = By.css('[aria-label="Skip onboarding"]');
    const button = await waitFor(
      async () => (await this.driver.findElements(skip))[0],
      "the first-run tour",
    );
    await button.click();
    await waitFor(
      async () => (await this.driver.findElements(skip)).length === 0,
      "the tour to close",
    );
  }

  /** Presses keys as one chord, the last key inside the others: app.chord(Key.CONTROL, "k"). */
  async chord(...keys) {
    let actions = this.driver.actions({ async: true });
    for (const key of keys) actions = actions.keyDown(key);
    for (const key of [...keys].reverse()) actions = actions.keyUp(key);
    await actions.perform();
  }

  /** Saves a PNG of the page under frontend/test-results/e2e and returns its path. */
  async screenshot(name) {
    await mkdir(resultsDir, { recursive: true });
    const file = path.join(resultsDir, `${name}.png`);
    // Without hardware acceleration WebKit takes the shot at the page's next paint, which a page
    // at rest never makes. A dot that changes until the shot is back keeps the page painting
    // however late the request reaches the web process (a single blink could come too early).
    await this.driver.executeScript(`
      const dot = document.createElement("div");
      dot.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0.01";
      document.body.append(dot);
      const timer = setInterval(() => {
        dot.style.opacity = dot.style.opacity === "0.01" ? "0.02" : "0.01";
      }, 30);
      window.__e2eStopPainting = () => {
        clearInterval(timer);
        dot.remove();
      };`);
    try {
      // A page that goes away before it paints (a reload) would leave the shot waiting forever.
      const shot = await bounded(
        this.driver.takeScreenshot(),
        `the screenshot "${name}"`,
      );
      await writeFile(file, Buffer.from(shot, "base64"));
    } finally {
      await bounded(
        this.driver.executeScript("window.__e2eStopPainting?.();"),
        "the page to stop painting",
      ).catch(() => {});
    }
    return file;
  }

  /**
   * Ends the program the way the desktop would (SIGTERM: a clean quit that lets WebKit write
   * local storage), then the driver.
   */
  async stop() {
    let failure;
    if (this.pid && isRunning(this.pid)) {
      process.kill(this.pid, "SIGTERM");
      try {
        await waitFor(() => !isRunning(this.pid), "the program to exit");
      } catch (error) {
        // Still fails the test, but leaves nothing running that would hold the test file open.
        failure = error;
        if (isRunning(this.pid)) process.kill(this.pid, "SIGKILL");
      }
    }
    try {
      await bounded(this.driver?.quit(), "the driver to end its session");
    } catch {
      // the session ended with the program, or the driver hangs and is ended below
    }
    // The driver is our child: it ends however it behaves, so the test file can end.
    await endProcess(this.driverProcess);
    started.delete(this.pid);
    started.delete(this.driverProcess.pid);
    if (failure) throw failure;
  }

  /** Stops this instance and starts a new one on the same home, environment and arguments. */
  async restart(options = {}) {
    await this.stop();
    return startApp({
      home: this.home,
      env: this.env,
      args: this.args,
      prompts: this.prompts,
      ...options,
    });
  }
}

/**
 * Starts the program through a WebKitWebDriver of its own and waits until its page has loaded.
 * `home`: an existing home folder (default: a new one); `env`: extra environment variables;
 * `args`: program arguments after "--automation". `prompts`: "ignore" leaves the page's alert and
 * confirmation boxes open for the test to answer (by default the driver dismisses them).
 */
export async function startApp({
  home,
  env = {},
  args = [],
  prompts,
  program = binary,
} = {}) {
  if (!existsSync(program)) {
    throw new Error(`${program} is missing: build the e2e preset first`);
  }
  home ??= await makeHome();
  await prepareHome(home);
  const environment = appEnvironment(home, env);
  const port = await freePort();
  const log = path.join(home, `driver-${port}.log`);
  const logStream = createWriteStream(log);
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`], {
    env: environment,
    stdio: ["ignore", "pipe", "pipe"],
  });
  started.add(driverProcess.pid);
  driverProcess.stdout.pipe(logStream);
  driverProcess.stderr.pipe(logStream);
  const app = new App({ home, env, args, prompts, driverProcess, log });
  try {
    await waitFor(
      async () => driverProcess.exitCode === null && (await accepts(port)),
      "WebKitWebDriver to listen",
    );

    const capabilities = {
      browserName: "tavrin",
      "webkitgtk:browserOptions": {
        binary: program,
        args: ["--automation", ...args],
      },
      ...(prompts ? { unhandledPromptBehavior: prompts } : {}),
    };
    // A program that never reaches its driver would leave the session request unanswered.
    app.driver = await bounded(
      new Builder()
        .usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities(capabilities)
        .build(),
      "WebKitWebDriver to start the program",
    );
    const { driver } = app;
    await driver.manage().setTimeouts({
      script: TIMEOUT_MS,
      pageLoad: TIMEOUT_MS,
      implicit: 0,
    });
    await waitFor(
      () =>
        driver
          .executeScript(
            "return document.readyState === 'complete' && location.href.startsWith('tavrin://');",
          )
          .catch((error) => {
            // Only a page whose scripts run can have asked something.
            if (prompts && error.name === "UnexpectedAlertOpenError")
              return true;
            throw error;
          }),
      "the page to load",
    );
    app.pid = await findAppPid(driverProcess.pid, program);
    if (app.pid) started.add(app.pid);
    return app;
  } catch (error) {
    // A start that failed half way leaves nothing running to hold the test file open.
    app.pid ??= await findAppPid(driverProcess.pid, program);
    await app.stop().catch(() => {});
    throw error;
  }
}

function gdbus(dest, objectPath, method, ...args) {
  return new Promise((resolve, reject) => {
    execFile(
      "gdbus",
      ["call", "--session", "--dest", dest, "--object-path", objectPath].concat(
        ["--method", method, "--", ...args],
      ),
      { timeout: TIMEOUT_MS },
      (error, stdout) => (error ? reject(error) : resolve(stdout.trim())),
    );
  });
}

/**
 * A stand-in status-bar host on the test session bus, so the program's icons register and their
 * menus can be clicked. Stop it before the next test: without a host the program behaves
 * differently (closing minimises).
 */
export class StatusNotifierHost {
  static async start() {
    const host = new StatusNotifierHost();
    host.process = spawn(
      "/usr/bin/python3",
      [path.join(here, "status_notifier_host.py")],
      { stdio: ["ignore", "pipe", "inherit"] },
    );
    started.add(host.process.pid);
    host.process.once("exit", () => started.delete(host.process.pid));
    host.lines = [];
    let buffer = "";
    host.process.stdout.on("data", (chunk) => {
      buffer += chunk;
      const parts = buffer.split("\n");
      buffer = parts.pop();
      host.lines.push(...parts);
    });
    await waitFor(
      () => host.lines.includes("ready"),
      "the status-bar host to start",
    );
    return host;
  }

  /** Every icon registered so far, with its menu's layout text. */
  async icons() {
    const icons = [];
    for (const line of this.lines) {
      const [name, objectPath] = line.split(" ");
      if (!objectPath) continue;
      try {
        const menu = await gdbus(
          name,
          objectPath,
          "org.freedesktop.DBus.Properties.Get",
          "org.kde.StatusNotifierItem",
          "Menu",
        );
        const menuPath = /'(\/[^']*)'/.exec(menu)[1];
        const layout = await gdbus(
          name,
          menuPath,
          "com.canonical.dbusmenu.GetLayout",
          "0",
          "-1",
          "@as []",
        );
        icons.push({ name, path: objectPath, menuPath, layout });
      } catch {
        // an icon of a program that has ended
      }
    }
    return icons;
  }

  /** The icon whose menu holds `label`, waiting for it to register. */
  async iconWith(label) {
    return waitFor(
      async () =>
        (await this.icons()).find((icon) =>
          icon.layout.includes(`'label': <'${label}'>`),
        ),
      `a status-bar icon with "${label}"`,
    ).catch((error) => {
      const seen = this.lines.filter((line) => line !== "ready");
      error.message += ` (registered: ${seen.join(", ") || "none"})`;
      throw error;
    });
  }

  /**
   * Clicks the menu item with `label`, as the user would in the status bar. `quits`: the item
   * ends the program, which may leave the bus before its menu answers the click.
   */
  async clickMenu(label, { quits = false } = {}) {
    const icon = await this.iconWith(label);
    const escaped = label.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
    const id = new RegExp(`\\((\\d+), \\{[^}]*'label': <'${escaped}'>`).exec(
      icon.layout,
    )[1];
    try {
      await gdbus(
        icon.name,
        icon.menuPath,
        "com.canonical.dbusmenu.Event",
        id,
        "clicked",
        "<0>",
        "0",
      );
    } catch (error) {
      const left = /NoReply: Message recipient disconnected/.test(
        error.message,
      );
      if (!(quits && left)) throw error;
    }
  }

  /** A click on the icon itself: the host's secondary activation (a middle click). */
  async clickIcon(label = "Show/Hide") {
    const icon = await this.iconWith(label);
    await gdbus(
      icon.name,
      icon.path,
      "org.kde.StatusNotifierItem.SecondaryActivate",
      "0",
      "0",
    );
  }

  async stop() {
    await endProcess(this.process);
  }
}

/**
 * Starts instances for one test file and stops, when the file's tests end (with `after`) or each
 * test ends (with `afterEach`), those still running:
 *   const { launch, restart, stop } = appsOfThisFile(after);
 */
export function appsOfThisFile(after) {
  const running = new Set();
  after(async () => {
    for (const app of running) await app.stop().catch(() => {});
    running.clear();
  });
  return {
    async launch(options) {
      const app = await startApp(options);
      running.add(app);
      return app;
    },
    /** Stops `app` and starts it again on the same home; see App.restart. */
    async restart(app, options) {
      running.delete(app);
      const again = await app.restart(options);
      running.add(again);
      return again;
    },
    async stop(app) {
      running.delete(app);
      await app.stop();
    },
  };
}

/**
 * Runs the program directly, without a driver, and resolves with its exit status and output.
 * `env`: extra environment variables. Once the journal exists, `whileRunning` is called with the
 * child process and a function giving its standard output so far; with none the program is left
 * to end by itself. A program still running after TIMEOUT_MS is killed.
 */
export async function runProgram(
  home,
  { whileRunning, args = [], env = {} } = {},
) {
  const child = spawn(binary, args, {
    env: appEnvironment(home, env),
    stdio: ["ignore", "pipe", "pipe"],
  });
  let stdout = "";
  let stderr = "";
  child.stdout.on("data", (chunk) => (stdout += chunk));
  child.stderr.on("data", (chunk) => (stderr += chunk));
  started.add(child.pid);
  child.once("exit", () => started.delete(child.pid));
  const exited = once(child, "exit");
  const timer = setTimeout(() => child.kill("SIGKILL"), TIMEOUT_MS);
  if (whileRunning) {
    const journal = path.join(dataDir(home), "journaling.sqlite");
    await waitFor(
      () =>
        stat(journal).then(
          () => true,
          () => false,
        ),
      "the journal",
    );
    await whileRunning(child, () => stdout);
  }
  const [code, signal] = await exited;
  clearTimeout(timer);
  return { code, signal, stdout, stderr };
}

/**
 * Puts a recording `xdg-open` in `home`/bin: each call appends its arguments, one per line, to
 * the returned file. Start the program with `env: { PATH: fake.path }`.
 */
export async function fakeXdgOpen(home) {
  const bin = path.join(home, "bin");
  const opened = path.join(home, "opened.txt");
  await mkdir(bin, { recursive: true });
  await writeFile(
    path.join(bin, "xdg-open"),
    `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`,
  );
  await chmod(path.join(bin, "xdg-open"), 0o755);
  return { opened, path: `${bin}:${process.env.PATH}` };
}

/**
 * Answers the test build's native dialogs from a file in `home`: start the program with `env`,
 * then `answer({ save, open, confirm })` before each dialog it will show. The program logs what it
 * was asked to `${file}.log`.
 */
export function scriptedDialogs(home) {
  const file = path.join(home, "dialogs.json");
  return {
    file,
    env: { TAVRIN_E2E_DIALOGS: file },
    answer: (value) => writeFile(file, JSON.stringify(value)),
  };
}
