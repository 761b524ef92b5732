// Several devices of one user: instances of the test build, each with its own data home, config
// home and keyring, sharing one cloud folder (TAVRIN_CLOUD_DIR), as two machines share one user's
// cloud database.
//
//   const devices = devicesOfThisFile(after);
//   const cloud = await devices.newCloud();
//   const a = await cloud.launchDevice();
//   const b = await cloud.launchDevice({ env: { TAVRIN_E2E_AUTO_SYNC: '{"debounceDelay":500}' } });
//   const again = await b.relaunch();    // same home, keyring and cloud
//   await b.kill();                       // as a crash would end it

import { mkdir } from "node:fs/promises";
import path from "node:path";
import { appsOfThisFile, isRunning, makeHome, waitFor } from "./app.js";
import { privateKeyring } from "./keyring.js";

/** Devices and keyrings still running when the file's tests end (`after`) are stopped. */
export function devicesOfThisFile(after) {
  const apps = appsOfThisFile(after);
  const keyrings = [];
  after(async () => {
    for (const keyring of keyrings) await keyring.stop().catch(() => {});
  });

  function device(app) {
    return Object.assign(app, {
      /** Stops the program and starts it again on the same home, keyring and cloud. */
      relaunch: async (options) => device(await apps.restart(app, options)),
      /** Ends the program at once, without letting it finish anything. */
      kill: async () => {
        process.kill(app.pid, "SIGKILL");
        await waitFor(() => !isRunning(app.pid), "the program to die");
        await apps.stop(app);
      },
    });
  }

  return {
    /** A new, empty cloud folder and a way to start devices on it. */
    async newCloud() {
      const dir = path.join(await makeHome(), "cloud");
      await mkdir(dir, { recursive: true });
      return {
        dir,
        /** `home`: a home prepared beforehand (a journal put in place); a new one by default. */
        async launchDevice({ env = {}, home } = {}) {
          home ??= await makeHome();
          const keyring = await privateKeyring(home);
          keyrings.push(keyring);
          const app = await apps.launch({
            home,
            env: { ...keyring.env, TAVRIN_CLOUD_DIR: dir, ...env },
          });
          return device(app);
        },
      };
    },
  };
}
