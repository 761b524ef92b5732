// A keyring of its own for one test: a private D-Bus session bus with a gnome-keyring whose login
// collection is created and unlocked at start. Programs started with `keyring.env` keep their
// secrets there, never in the user's keyring.
//
//   const keyring = await privateKeyring(home);
//   const app = await startApp({ home, env: { ...keyring.env } });
//   await keyring.stop();

import { execFile, spawn } from "node:child_process";
import { once } from "node:events";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { appEnvironment, waitFor } from "./app.js";

function gdbus(address, ...args) {
  return new Promise((resolve, reject) => {
    execFile(
      "gdbus",
      ["call", "--address", address, ...args],
      { timeout: 10_000 },
      (error, stdout) => (error ? reject(error) : resolve(stdout.trim())),
    );
  });
}

async function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill("SIGTERM");
  await once(child, "exit");
}

export async function privateKeyring(home) {
  for (const dir of ["home", "data", "config", "cache"]) {
    await mkdir(path.join(home, dir), { recursive: true });
  }
  await mkdir(path.join(home, "runtime"), { recursive: true, mode: 0o700 });

  const bus = spawn(
    "dbus-daemon",
    ["--session", "--nofork", "--print-address=1"],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  let printed = "";
  bus.stdout.on("data", (chunk) => (printed += chunk));
  const address = await waitFor(
    () => printed.includes("\n") && printed.split("\n")[0],
    "the private session bus",
  );

  const env = { DBUS_SESSION_BUS_ADDRESS: address };
  const daemon = spawn(
    "gnome-keyring-daemon",
    ["--foreground", "--components=secrets", "--unlock"],
    { env: appEnvironment(home, env), stdio: ["pipe", "ignore", "inherit"] },
  );
  daemon.stdin.end("tavrin-test");

  // Asked without starting anything: an activated second daemon would have no login keyring.
  await waitFor(async () => {
    const owned = await gdbus(
      address,
      "--dest",
      "org.freedesktop.DBus",
      "--object-path",
      "/org/freedesktop/DBus",
      "--method",
      "org.freedesktop.DBus.NameHasOwner",
      "org.freedesktop.secrets",
    );
    if (owned !== "(true,)") return false;
    const alias = await gdbus(
      address,
      "--dest",
      "org.freedesktop.secrets",
      "--object-path",
      "/org/freedesktop/secrets",
      "--method",
      "org.freedesktop.Secret.Service.ReadAlias",
      "default",
    );
    return !alias.includes("'/'");
  }, "the keyring's login collection");

  return {
    env,
    async stop() {
      await stopProcess(daemon);
      await stopProcess(bus);
    },
  };
}
