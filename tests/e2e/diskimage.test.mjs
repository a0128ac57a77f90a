// A disk image in the real program: "DMG mounten" in a file's menu attaches a squashfs image
// named .dmg on a loop device and lists it in the pane; the same item on the attached image
// offers to eject it, and ejecting deletes the loop device. The program runs as root with no
// system bus (the way of losetup and mount), in the run's own mount namespace (tests/e2e/run);
// loop devices belong to the whole machine, so the test deletes any it left.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { rootOnly, showFolders, startProgram, stopProgram, waitFor, waitForPanes } from "./harness.mjs";
import { clickAt } from "./pointer.mjs";

// The loop devices holding the file; none when it does not exist yet.
const loopsOf = (image) => (existsSync(image) ? execFileSync("losetup", ["--noheadings", "--output", "NAME", "-j", image], { encoding: "utf8" }).trim() : "");

// The centre of the row named `name` in the left pane.
const rowPoint = (session, name) =>
  session.execute((name) => {
    const row = [...document.querySelectorAll(".pane[data-pane='left'] .row")].find((e) => (e.querySelector(".name")?.lastChild ?? e).textContent.trim() === name);
    if (!row) return null;
    const r = row.getBoundingClientRect();
    return { x: Math.round(r.left + Math.min(r.width / 2, 40)), y: Math.round(r.top + r.height / 2) };
  }, name);

// Right-clicks the row and chooses the menu item with the text.
async function chooseFromMenu(session, name, item) {
  await clickAt(session, await rowPoint(session, name), { button: 2 });
  await waitFor(session, (item) => [...document.querySelectorAll(".ctx-menu .ctx-item")].some((e) => e.textContent === item), 15000, item);
  await session.execute((item) => [...document.querySelectorAll(".ctx-menu .ctx-item")].find((e) => e.textContent === item).click(), item);
}

test("a .dmg attaches from the pane's menu, lists its files, and ejects", { skip: rootOnly("loop devices need root") }, async () => {
  const program = await startProgram({ env: { DBUS_SYSTEM_BUS_ADDRESS: "unix:path=/nonexistent/system_bus_socket" } });
  const { session, home } = program;
  const image = join(home, "Archiv.dmg");
  try {
    const files = join(home, "files");
    mkdirSync(files);
    writeFileSync(join(files, "hello.txt"), "hello from the image\n");
    execFileSync("mksquashfs", [files, image, "-quiet", "-noappend", "-no-progress"]);
    await waitForPanes(session);
    await showFolders(session, home, home, "Archiv.dmg");

    await chooseFromMenu(session, "Archiv.dmg", "DMG mounten");
    const point = join(home, ".local/share/Tandemix/Remote/Volumes/Archiv");
    await waitFor(session, (point) => {
      const pane = window.__TANDEMIX_STORE__.appStore.left;
      return pane.cwd === point && !pane.loading && pane.entries.some((e) => e.name === "hello.txt");
    }, 30000, point);
    assert.match(loopsOf(image), /^\/dev\/loop\d+$/);

    await showFolders(session, home, home, "Archiv.dmg");
    await chooseFromMenu(session, "Archiv.dmg", "DMG mounten");
    await waitFor(session, () => [...document.querySelectorAll(".modal button")].some((b) => b.textContent === "Auswerfen"));
    await session.execute(() => [...document.querySelectorAll(".modal button")].find((b) => b.textContent === "Auswerfen").click());
    await waitFor(session, () => !document.querySelector(".modal"));
    await waitFor(session, (image) => window.__TANDEMIX__.invoke("find_dmg_mount", { path: image }).then((p) => p === null), 30000, image);
    assert.equal(loopsOf(image), "");
    assert.equal(existsSync(point), false);
  } finally {
    for (const device of loopsOf(image).split("\n").filter(Boolean)) execFileSync("losetup", ["-d", device]);
    await stopProgram(program);
  }
});
