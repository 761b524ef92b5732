// Layout in the real window: element boxes and colours measured at the window sizes people use.

import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By } from "selenium-webdriver";
import { appsOfThisFile, waitFor } from "../support/app.js";

const { launch } = appsOfThisFile(after);

/** The first element `locator` finds, once there is one. */
const firstElement = (app, locator, what) =>
  waitFor(async () => (await app.driver.findElements(locator))[0], what);

/** Waits until `element` has no animation or transition running. */
const settled = (app, element, what) =>
  waitFor(
    () =>
      app.driver.executeScript(
        "return arguments[0].getAnimations().length === 0;",
        element,
      ),
    what,
  );

// Helpers defined in the page: boxes as plain numbers, and colours as RGBA whatever notation the
// style sheet wrote them in.
const PAGE_HELPERS = `
  window.__layout = {
    rgba(color) {
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 1;
      const context = canvas.getContext("2d");
      context.fillStyle = color;
      context.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = context.getImageData(0, 0, 1, 1).data;
      return [r, g, b, a / 255];
    },
  };`;

const helpers = (app) => app.driver.executeScript(PAGE_HELPERS);

describe("layout", () => {
  let app;
  let today;
  before(async () => {
    app = await launch();
    today = await app.driver.executeScript(
      `const d = new Date(), pad = (n) => String(n).padStart(2, "0");
       return d.getFullYear() + "-" + pad(d.getMonth() + 1) + "-" + pad(d.getDate());`,
    );
    // A day with every field, for the calendar's filters and the explore view's copy button.
    await app.invoke("entries_upsert", {
      date: today,
      gratitudes: ["Tea"],
      memory:
        "A long walk by the river, watching the herons fish in the shallows",
      accomplishments: ["Fixed the bike", "Read a chapter", "Ran"],
      journal: "A quiet day.",
    });
    await app.driver.navigate().refresh();
    await helpers(app);
  });

  test("the first-run tour hides the page once it has faded in", async () => {
    const layer = await firstElement(
      app,
      By.css("[aria-label=Welcome]"),
      "the tour",
    );
    await settled(app, layer, "the tour to fade in");
    const [opacity, background] = await app.driver.executeScript(
      `const style = getComputedStyle(arguments[0]);
       return [style.opacity, __layout.rgba(style.backgroundColor)];`,
      layer,
    );
    // The other tests need the journal: close the tour before judging it.
    await app.skipTour();
    assert.equal(opacity, "1");
    assert.equal(background[3], 1, "the page shows through the tour");
  });
});
