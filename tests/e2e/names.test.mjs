// Names that are not UTF-8 in the real program: each byte that is not UTF-8 crosses the bridge as
// one lone surrogate (U+DC80 + byte - 0x80), both ways, so a path handed to the page names exactly
// the file it came from. Strings with lone surrogates are built and compared inside the page and
// come back to this process as JSON.stringify text (ASCII), which no transport can alter.
import { test } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { programPath, saveScreenshot, startProgram, waitFor } from "./harness.mjs";

// A path of raw bytes from strings (UTF-8) and byte arrays.
const bytes = (...parts) => Buffer.concat(parts.map((p) => Buffer.from(p)));

// d\xE9 (Latin-1 é) and d\xEF\xBF\xBD (a real U+FFFD) look alike once bytes are replaced; so do
// x\xFF, x\xFE and x\xEF\xBF\xBD.
function makeFolder() {
  const base = mkdtempSync("/tmp/tandemix-names-");
  const dir = join(base, "r");
  mkdirSync(dir);
  const latin = bytes(dir, "/d", [0xe9]);
  const lookalike = bytes(dir, "/d\ufffd");
  mkdirSync(latin);
  mkdirSync(lookalike);
  writeFileSync(bytes(latin, "/a"), "a");
  writeFileSync(bytes(lookalike, "/b"), "b");
  for (const tail of [[0xff], [0xfe], [0xef, 0xbf, 0xbd]]) writeFileSync(bytes(dir, "/x", tail), "x");
  return { base, dir, latin };
}

test("each name that is not UTF-8 lists, opens and exists as its own file", async () => {
  const { base, dir } = makeFolder();
  const program = await startProgram();
  try {
    const seen = await program.session.executeAsync(async (dir) => {
      const invoke = window.__TANDEMIX__.invoke;
      const listing = await invoke("list_dir", { path: dir, showHidden: true });
      const entries = [];
      for (const e of listing.entries) {
        const inner = e.isDir ? await invoke("list_dir", { path: e.path, showHidden: true }) : null;
        entries.push({
          name: e.name,
          path: e.path,
          exists: await invoke("path_exists", { path: e.path }),
          inner: inner && inner.entries.map((i) => [i.name, i.path]),
        });
      }
      // The call from the report: a lone surrogate typed into the arguments.
      const typed = await invoke("list_dir", { path: dir + "/d\udce9", showHidden: true });
      let missing = null;
      try {
        await invoke("list_dir", { path: dir + "/gone\udce9", showHidden: true });
      } catch (error) {
        missing = error;
      }
      return JSON.stringify({ entries, typed: typed.entries.map((e) => e.name), missing });
    }, dir);
    const { entries, typed, missing } = JSON.parse(seen);
    const byName = new Map(entries.map((e) => [e.name, e]));
    assert.deepEqual([...byName.keys()].sort(), ["d\udce9", "d\ufffd", "x\udcfe", "x\udcff", "x\ufffd"]);
    assert.equal(new Set(entries.map((e) => e.path)).size, 5);
    for (const e of entries) {
      assert.equal(e.path, `${dir}/${e.name}`);
      assert.equal(e.exists, true, e.name);
    }
    assert.deepEqual(byName.get("d\udce9").inner, [["a", `${dir}/d\udce9/a`]]);
    assert.deepEqual(byName.get("d\ufffd").inner, [["b", `${dir}/d\ufffd/b`]]);
    assert.deepEqual(typed, ["a"]);
    assert.equal(missing, `${dir}/gone\udce9: No such file or directory (os error 2)`);
  } finally {
    await program.stop();
    rmSync(base, { recursive: true, force: true });
  }
});

test("a message the native side cannot read is refused as unreadable, not as a wrong key", async () => {
  const program = await startProgram();
  try {
    const answers = await program.session.executeAsync(async () => {
      const handler = window.webkit.messageHandlers.tandemix;
      return [await handler.postMessage("{not json"), await handler.postMessage(JSON.stringify({ key: "wrong" }))];
    });
    assert.deepEqual(answers.map((a) => JSON.parse(a)), [
      { ok: false, error: "unreadable bridge message" },
      { ok: false, error: "invalid invocation key" },
    ]);
  } finally {
    await program.stop();
  }
});

// The page's own store: home_dir answers a folder whose name is not UTF-8, both panes open it
// (path_exists, navigation_root, list_dir, watch_path all get the value the page holds) and
// show it with a mark; a change in it comes back under the same path.
test("the page opens a home folder that is not UTF-8, shows it with a mark and watches it", async () => {
  const { base, latin } = makeFolder();
  // Environment variables from this process are UTF-8 text: a start script sets the raw bytes.
  const script = join(base, "start");
  writeFileSync(script, bytes("#!/bin/sh\nHOME='", latin, "' exec '", programPath, "' \"$@\"\n"));
  chmodSync(script, 0o755);
  const program = await startProgram({ binary: script });
  const { session } = program;
  try {
    await waitFor(session, () => {
      const places = [...document.querySelectorAll(".panes > .pane .tab.active")];
      return places.length === 2 && places.every((p) => p.title.endsWith("/r/d\ufffd"));
    });
    const home = JSON.parse(
      await session.executeAsync(async () => {
        window.__paneEvents = [];
        await window.__TANDEMIX__.listen("pane-changed", (e) => window.__paneEvents.push(e.payload));
        return JSON.stringify(await window.__TANDEMIX__.invoke("home_dir", {}));
      }),
    );
    assert.equal(home, `${base}/r/d\udce9`);
    assert.equal(await session.execute(() => document.querySelectorAll(".pane .table-scroll > .error").length), 0);
    // The engine paints after the page changed: wait two frames before the picture.
    await session.executeAsync(
      () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(r, 300)))),
    );
    await saveScreenshot(session, "names-home-not-utf8.png");

    writeFileSync(bytes(latin, "/new"), "n");
    await waitFor(session, () => window.__paneEvents.length >= 1);
    const events = JSON.parse(await session.execute(() => JSON.stringify(window.__paneEvents)));
    assert.ok(events.length >= 1);
    for (const e of events) assert.equal(e.path, home);
    for (const e of events) assert.ok(e.paneId === "left" || e.paneId === "right", e.paneId);
    // The reload the event starts lists the folder again without an error.
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await session.execute(() => document.querySelectorAll(".pane .table-scroll > .error").length), 0);
  } finally {
    await program.stop();
    rmSync(base, { recursive: true, force: true });
  }
});

// A listing of a megabyte and more reaches the page by another way than a small one (the page
// fetches it from the program once); its names arrive the same, and a made-up token fetches nothing.
test("a large listing keeps names that are not UTF-8, and a made-up token fetches nothing", async () => {
  const base = mkdtempSync("/tmp/tandemix-names-large-");
  const dir = join(base, "many");
  mkdirSync(dir);
  for (let i = 0; i < 6000; i++) writeFileSync(join(dir, `a rather long file name number ${i}.txt`), "");
  writeFileSync(bytes(dir, "/x", [0xff]), "x");
  const program = await startProgram();
  try {
    const seen = JSON.parse(
      await program.session.executeAsync(async (dir) => {
        const invoke = window.__TANDEMIX__.invoke;
        const listing = await invoke("list_dir", { path: dir, showHidden: true });
        const odd = listing.entries.find((e) => e.name.startsWith("x"));
        const size = JSON.stringify(listing).length;
        const made = await fetch("/.answers/" + "0".repeat(32));
        return JSON.stringify({
          count: listing.entries.length,
          size,
          odd: odd && [odd.name, odd.path, await invoke("path_exists", { path: odd.path })],
          madeUp: made.status,
        });
      }, dir),
    );
    assert.equal(seen.count, 6001);
    assert.ok(seen.size > 1 << 20, `the answer was only ${seen.size} bytes`);
    assert.deepEqual(seen.odd, ["x\udcff", `${dir}/x\udcff`, true]);
    assert.equal(seen.madeUp, 404);
  } finally {
    await program.stop();
    rmSync(base, { recursive: true, force: true });
  }
});
