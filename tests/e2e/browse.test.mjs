// Folder listing and watching in the real program, as the page sees them.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { startProgram, waitFor } from "./harness.mjs";

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

test("list_dir answers a prepared folder with its entries in record order", async () => {
  const folder = mkdtempSync("/tmp/tandemix-list-");
  writeFileSync(join(folder, "notes.txt"), "hello");
  mkdirSync(join(folder, "photos"));
  writeFileSync(join(folder, ".hidden"), "");
  const program = await startProgram();
  try {
    // Key order is read inside the page: the WebDriver transport does not keep it.
    const answer = await program.session.executeAsync(async (path) => {
      const listing = await window.__TANDEMIX__.invoke("list_dir", { path, showHidden: false });
      return { ...listing, keyOrder: listing.entries.map((e) => Object.keys(e)) };
    }, folder);
    const names = answer.entries.map((e) => e.name).sort();
    assert.deepEqual(names, ["notes.txt", "photos"]);
    assert.equal(answer.skipped, 0);
    const notesIndex = answer.entries.findIndex((e) => e.name === "notes.txt");
    const notes = answer.entries[notesIndex];
    assert.deepEqual(answer.keyOrder[notesIndex], [
      "name", "path", "isDir", "isSymlink", "size", "mtime", "ext", "hidden",
      "birthTime", "kind", "owner", "group", "modeStr",
    ]);
    assert.equal(notes.size, 5);
    assert.equal(notes.path, join(folder, "notes.txt"));
  } finally {
    await program.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});

test("changes in a watched folder reach the page in order, and none after unwatching", async () => {
  const folder = mkdtempSync("/tmp/tandemix-watch-");
  const program = await startProgram();
  const { session } = program;
  try {
    await session.executeAsync(async (path) => {
      window.__paneEvents = [];
      await window.__TANDEMIX__.listen("pane-changed", (e) => window.__paneEvents.push(e.payload));
      // A pane id of its own: the page's panes watch their own folders as "left" and "right".
      await window.__TANDEMIX__.invoke("watch_path", { paneId: "e2e", path });
    }, folder);
    // Each change lands in its own batch, so the page must see them in this order.
    for (let i = 1; i <= 3; i++) {
      writeFileSync(join(folder, `file-${i}`), "x");
      await waitFor(session, (n) => window.__paneEvents.length >= n, 15000, i);
      await sleep(400);
    }
    const events = await session.execute(() => window.__paneEvents);
    const keyOrder = await session.execute(() => window.__paneEvents.map((e) => Object.keys(e)));
    assert.equal(events.length, 3);
    for (const keys of keyOrder) assert.deepEqual(keys, ["paneId", "path"]);
    assert.deepEqual(events.map((e) => e.paneId), ["e2e", "e2e", "e2e"]);
    assert.ok(events.every((e) => e.path === folder));

    await session.executeAsync(() => window.__TANDEMIX__.invoke("unwatch_pane", { paneId: "e2e" }));
    writeFileSync(join(folder, "after-unwatch"), "x");
    await sleep(1200);
    assert.equal(await session.execute(() => window.__paneEvents.length), 3);
  } finally {
    await program.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});

test("commands without their required key are refused with the exact argument error", async () => {
  const program = await startProgram();
  try {
    const errors = await program.session.executeAsync(async () => {
      const out = [];
      for (const [name, args] of [["create_dir", {}], ["list_dir", { path: "/" }]]) {
        try {
          await window.__TANDEMIX__.invoke(name, args);
          out.push(null);
        } catch (e) {
          out.push(e);
        }
      }
      return out;
    });
    assert.deepEqual(errors, [
      "invalid args `path` for command `create_dir`: command create_dir missing required key path",
      "invalid args `showHidden` for command `list_dir`: command list_dir missing required key showHidden",
    ]);
  } finally {
    await program.stop();
  }
});
