// Layout in the real window: element boxes and colours measured at the window sizes people use.

import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { appsOfThisFile, waitFor } from "../support/app.js";

const { launch, restart, stop } = appsOfThisFile(after);

const SIZES = [
  [1280, 900],
  [1200, 800],
  [800, 600],
];

async function setWindowSize(app, width, height) {
  await app.driver.manage().window().setRect({ width, height });
  await waitFor(
    () =>
      app.driver.executeScript(
        "return innerWidth === arguments[0] && innerHeight === arguments[1];",
        width,
        height,
      ),
    `a ${width}×${height} window`,
  );
}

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

async function showView(app, name) {
  // The page scrolls smoothly, too slowly for the driver's own scrolling.
  await app.driver.executeScript(
    "window.scrollTo({ top: 0, behavior: 'instant' });",
  );
  const locator = By.xpath(`//header//button[contains(., '${name}')]`);
  const button = await firstElement(app, locator, `the ${name} button`);
  await button.click();
  await waitFor(
    async () => (await button.getAttribute("aria-pressed")) === "true",
    `the ${name} view`,
  );
}

// Helpers defined in the page: boxes as plain numbers, and colours as RGBA whatever notation the
// style sheet wrote them in.
const PAGE_HELPERS = `
  window.__layout = {
    box(element) {
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    },
    overlap(a, b) {
      const r = a.getBoundingClientRect(), s = b.getBoundingClientRect();
      return r.left < s.right && r.right > s.left && r.top < s.bottom && r.bottom > s.top;
    },
    rgba(color) {
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 1;
      const context = canvas.getContext("2d");
      context.fillStyle = color;
      context.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = context.getImageData(0, 0, 1, 1).data;
      return [r, g, b, a / 255];
    },
    // The colour an element shows: its background over those of its ancestors.
    shownBackground(element) {
      const layers = [];
      for (let e = element; e; e = e.parentElement) {
        layers.push(this.rgba(getComputedStyle(e).backgroundColor));
      }
      let shown = [255, 255, 255];
      for (const [r, g, b, a] of layers.reverse()) {
        shown = [r, g, b].map((c, i) => c * a + shown[i] * (1 - a));
      }
      return shown;
    },
    contrast(foreground, background) {
      const luminance = (rgb) => {
        const [r, g, b] = rgb.map((c) => {
          const s = c / 255;
          return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
        });
        return 0.2126 * r + 0.7152 * g + 0.0722 * b;
      };
      const [light, dark] = [luminance(foreground), luminance(background)].sort((x, y) => y - x);
      return (light + 0.05) / (dark + 0.05);
    },
    toggle() {
      return document.querySelector("header button[title^='Switch to']");
    },
    toggleContrast() {
      const button = this.toggle();
      if (!button) return null;
      const icon = this.rgba(getComputedStyle(button.querySelector("svg")).color);
      return this.contrast(icon.slice(0, 3), this.shownBackground(button));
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

  test("the calendar's side column is a quarter beside the grid or the full width under it", async () => {
    const cases = [...SIZES, [1600, 1000]];
    for (const [width, height] of cases) {
      await setWindowSize(app, width, height);
      const layout = await waitFor(
        () =>
          app.driver.executeScript(
            `const view = document.querySelector("main > div");
             if (!view?.querySelector("#edit-journal")) return null;
             const style = getComputedStyle(view);
             return {
               row: matchMedia("(min-width: 1280px)").matches,
               inner: view.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
               card: __layout.box(view.children[0]),
               side: __layout.box(view.children[1]),
             };`,
          ),
        "the calendar and the day editor",
      );
      const { row, inner, card, side } = layout;
      const at = `at ${width}×${height}: ${JSON.stringify(layout)}`;
      if (width < 1280) assert.equal(row, false, at);
      if (width >= 1600) assert.equal(row, true, at);
      if (row) {
        assert.ok(side.left >= card.left + card.width, at);
        assert.equal(side.top, card.top, at);
        assert.ok(Math.abs(side.width - inner / 4) < inner / 20, at);
      } else {
        assert.ok(side.top >= card.top + card.height, at);
        assert.ok(Math.abs(side.width - inner) < 1, at);
      }
    }
  });

  test("the calendar's rows grow with the filtered text at the smallest window", async () => {
    await setWindowSize(app, 800, 600);
    await app.driver.executeScript(
      "window.scrollTo({ top: 0, behavior: 'instant' });",
    );
    for (const filter of ["Memory", "Accomplishment"]) {
      await app.driver
        .findElement(By.xpath(`//main//button[contains(., '${filter}')]`))
        .click();
      // How far the cell's content reaches below the cell, once it is shown.
      const { spill } = await waitFor(
        () =>
          app.driver.executeScript(
            `const cell = document.querySelector("[data-date='" + arguments[0] + "']");
             if (cell.textContent.trim().length < 20) return null;
             const bottom = cell.getBoundingClientRect().bottom;
             const reach = [...cell.querySelectorAll("*")].map((e) => e.getBoundingClientRect().bottom);
             return { spill: Math.max(0, ...reach.map((r) => r - bottom)) };`,
            today,
          ),
        `today's ${filter} text in its cell`,
      );
      assert.equal(spill, 0, `${filter} text runs out of today's cell`);
    }
    await app.driver.findElement(By.xpath("//main//button[.='All']")).click();
  });

  test("opening a dialog leaves the calendar's layout as it was", async () => {
    // The width at which the page's scroll bar decides between the two layouts.
    await setWindowSize(app, 1280, 900);
    const boxes = () =>
      app.driver.executeScript(
        `const view = document.querySelector("main > div");
         return [...view.children].map((part) => __layout.box(part));`,
      );
    const dialogs = [
      [
        "settings",
        () => app.driver.findElement(By.css("button[title=Settings]")).click(),
      ],
      ["search", () => app.chord(Key.CONTROL, "k")],
    ];
    const before = await boxes();
    for (const [name, open] of dialogs) {
      await open();
      await waitFor(
        async () =>
          (await app.driver.findElements(By.css("[role=dialog]"))).length > 0,
        `the ${name} dialog`,
      );
      assert.deepEqual(await boxes(), before, `with the ${name} dialog open`);
      await app.driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitFor(
        async () =>
          (await app.driver.findElements(By.css("[role=dialog]"))).length === 0,
        `the ${name} dialog to close`,
      );
      assert.deepEqual(await boxes(), before, `after the ${name} dialog`);
    }
  });

  test("the settings button covers nothing of any view, scrolled anywhere", async () => {
    // Text, fields and buttons under the gear, with the page scrolled to the given fraction.
    const covered = (fraction) =>
      app.driver.executeScript(
        `const page = document.documentElement;
         window.scrollTo({ top: (page.scrollHeight - innerHeight) * arguments[0], behavior: "instant" });
         const gear = document.querySelector("button[title=Settings]");
         const hits = [];
         for (const element of document.querySelectorAll("header *, main *")) {
           const ownText = [...element.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
           if (!ownText && !element.matches("input, textarea, button, a, svg")) continue;
           const r = element.getBoundingClientRect();
           if (r.width > 0 && r.height > 0 && __layout.overlap(element, gear)) {
             hits.push(element.tagName + " " + (element.textContent || element.placeholder || "").trim().slice(0, 40));
           }
         }
         return hits;`,
        fraction,
      );
    for (const view of ["Calendar", "Today", "Explore"]) {
      await showView(app, view);
      for (const [width, height] of SIZES) {
        await setWindowSize(app, width, height);
        for (const fraction of [0, 0.25, 0.5, 0.75, 1]) {
          assert.deepEqual(
            await covered(fraction),
            [],
            `${view} at ${width}×${height}, scrolled to ${fraction * 100} %`,
          );
        }
      }
    }
  });

  test("toasts keep clear of the copy button and the zen writer's controls", async () => {
    await setWindowSize(app, 800, 600);
    await showView(app, "Explore");
    const copy = await firstElement(
      app,
      By.xpath("//button[starts-with(., 'Copy ')]"),
      "the copy button",
    );
    await copy.click();
    const toast = await firstElement(
      app,
      By.css("li[data-state=open]"),
      "the copy toast",
    );
    await settled(app, toast, "the toast to settle");
    const reachable = (target) =>
      app.driver.executeScript(
        `const [target, toast] = arguments;
         const r = target.getBoundingClientRect();
         const points = [[0.5, 0.5], [0.1, 0.1], [0.9, 0.1], [0.1, 0.9], [0.9, 0.9]];
         return !__layout.overlap(toast, target) && points.every(([x, y]) =>
           target.contains(document.elementFromPoint(r.left + r.width * x, r.top + r.height * y)));`,
        target,
        toast,
      );
    assert.equal(
      await reachable(copy),
      true,
      "the toast covers the copy button",
    );

    // The toast stays for five seconds: long enough to open the zen writer under it.
    await app.chord(Key.CONTROL, Key.SHIFT, "z");
    const zen = await firstElement(
      app,
      By.css("[data-zen-writer]"),
      "the zen writer",
    );
    const controls = await zen.findElements(
      By.xpath(
        ".//input[@aria-label='Font size'] | .//span[contains(., ' words')]",
      ),
    );
    assert.equal(controls.length, 2);
    assert.equal(await toast.getAttribute("data-state"), "open");
    for (const control of controls) {
      assert.equal(
        await reachable(control),
        true,
        "the toast covers a zen control",
      );
    }
    await app.driver
      .findElement(By.css("[aria-label='Exit zen mode']"))
      .click();
  });

  test("the light theme's toggle keeps its icon visible while hovered", async () => {
    await app.driver.executeScript(
      `localStorage.setItem("journaling-app-theme", "light");`,
    );
    await app.driver.navigate().refresh();
    await helpers(app);
    const toggle = await firstElement(
      app,
      By.css("header button[title='Switch to dark mode']"),
      "the theme toggle",
    );
    await app.driver.actions().move({ origin: toggle }).perform();
    await waitFor(
      () =>
        app.driver.executeScript(
          "return arguments[0].matches(':hover');",
          toggle,
        ),
      "the pointer over the toggle",
    );
    await settled(app, toggle, "the hovered look");
    const contrast = await app.driver.executeScript(
      "return __layout.toggleContrast();",
    );
    assert.ok(contrast >= 3, `icon contrast ${contrast} while hovered`);
  });
});

describe("the system theme on a dark desktop", () => {
  test("draws the theme toggle's icon visibly from the first paint", async () => {
    const first = await launch({ env: { GTK_THEME: "Adwaita:dark" } });
    await first.skipTour();
    await first.driver.executeScript(
      `localStorage.setItem("journaling-app-theme", "system");`,
    );
    const app = await restart(first);
    await helpers(app);
    const contrast = await waitFor(
      () => app.driver.executeScript("return __layout.toggleContrast();"),
      "the theme toggle",
    );
    assert.equal(
      await app.driver.executeScript(
        "return document.documentElement.className;",
      ),
      "dark",
    );
    assert.ok(contrast >= 3, `icon contrast ${contrast} when first drawn`);
    await stop(app);
  });
});
