// The AI key end to end: saved through the command into the Secret Service (a private keyring),
// read back from there after a restart and sent to the provider, and gone once cleared.

import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { once } from "node:events";
import http from "node:http";
import { after, describe, test } from "node:test";
import { appsOfThisFile, makeHome, TIMEOUT_MS } from "../support/app.js";
import { privateKeyring } from "../support/keyring.js";

const { launch, restart, stop } = appsOfThisFile(after);
const keyrings = [];
after(async () => {
  for (const keyring of keyrings) await keyring.stop().catch(() => {});
});

// The items' bytes as hex, one line each: looked up by their attributes alone, as any Secret
// Service client would find them.
const LOOKUP = `
import gi
gi.require_version("Secret", "1")
from gi.repository import Secret
schema = Secret.Schema.new("any", Secret.SchemaFlags.DONT_MATCH_NAME, {
    "service": Secret.SchemaAttributeType.STRING,
    "account": Secret.SchemaAttributeType.STRING,
})
service = Secret.Service.get_sync(Secret.ServiceFlags.OPEN_SESSION, None)
items = service.search_sync(
    schema, {"service": "com.tavrin.journaling.ai", "account": "api_key"},
    Secret.SearchFlags.ALL | Secret.SearchFlags.LOAD_SECRETS, None)
for item in items:
    print(bytes(item.get_secret().get()).hex())
`;

// The key items in the keyring, as text.
function storedKeys(keyring) {
  return new Promise((resolve, reject) => {
    execFile(
      "/usr/bin/python3",
      ["-c", LOOKUP],
      { env: { ...process.env, ...keyring.env }, timeout: TIMEOUT_MS },
      (error, stdout) =>
        error
          ? reject(error)
          : resolve(
              stdout
                .split("\n")
                .filter(Boolean)
                .map((hex) => Buffer.from(hex, "hex").toString("utf8")),
            ),
    );
  });
}

// A chat-completions provider on 127.0.0.1 that keeps the Authorization header of each request
// (Node reads header bytes as Latin-1; they were sent as UTF-8).
async function fakeProvider() {
  const seen = [];
  const server = http.createServer((request, response) => {
    seen.push(
      Buffer.from(request.headers.authorization, "latin1").toString("utf8"),
    );
    request.resume();
    request.on("end", () => {
      response.setHeader("Content-Type", "application/json");
      response.end(
        JSON.stringify({ choices: [{ message: { content: "Tidied." } }] }),
      );
    });
  });
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  after(() => server.close());
  return { seen, baseUrl: `http://127.0.0.1:${server.address().port}/v1` };
}

describe("AI key", () => {
  test("the saved key lands in the keyring and survives a restart", async () => {
    const key = "sk-e2e key \u2713 7f3a ";
    const home = await makeHome();
    const keyring = await privateKeyring(home);
    keyrings.push(keyring);
    const provider = await fakeProvider();

    const first = await launch({ home, env: { ...keyring.env } });
    assert.deepEqual(await first.invoke("ai_key_status"), {
      data: { hasKey: false },
      success: true,
    });
    assert.deepEqual(await first.invoke("ai_save_api_key", { apiKey: key }), {
      data: { saved: true },
      success: true,
    });
    assert.deepEqual(await storedKeys(keyring), [key]);

    const app = await restart(first);
    assert.deepEqual(await app.invoke("ai_key_status"), {
      data: { hasKey: true },
      success: true,
    });
    assert.deepEqual(
      await app.invoke("ai_execute_prompt", {
        prompt: "Tidy this",
        provider: "openai-compatible",
        baseUrl: provider.baseUrl,
        model: "local",
      }),
      { data: { response: "Tidied." }, success: true },
    );
    // The far end drops the trailing blank of a header value.
    assert.deepEqual(provider.seen, [`Bearer ${key}`.trimEnd()]);

    assert.deepEqual(await app.invoke("ai_clear_api_key"), {
      data: { cleared: true },
      success: true,
    });
    assert.deepEqual(await storedKeys(keyring), []);
    assert.deepEqual(await app.invoke("ai_key_status"), {
      data: { hasKey: false },
      success: true,
    });
    await stop(app);
  });
});
