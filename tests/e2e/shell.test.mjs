// The web-view shell in the real program: window, page policy, bridge key, storage, events.
import { test } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { join } from "node:path";
import { startProgram, saveScreenshot } from "./harness.mjs";
import { pageTop } from "./xkeys.mjs";

test("the main window opens centred at 1280 x 800 and keeps its minimum size", async () => {
  const program = await startProgram();
  try {
    const { session } = program;
    const size = await session.executeAsync(() => window.__TANDEMIX__.shell("window", "inner_size"));
    const scale = await session.executeAsync(() => window.__TANDEMIX__.shell("window", "scale_factor"));
    assert.deepEqual(size, { width: 1280 * scale, height: 800 * scale });
    const outer = await session.executeAsync(() => window.__TANDEMIX__.shell("window", "outer_position"));
    const outerSize = await session.executeAsync(() => window.__TANDEMIX__.shell("window", "outer_size"));
    // Xvfb screen 1920 x 1200: a centred window leaves equal margins, give or take its frame
    // (GTK centres the content before the window manager has framed it).
    const frame = { width: outerSize.width - size.width, height: outerSize.height - size.height };
    const detail = JSON.stringify({ outer, outerSize, frame });
    assert.ok(Math.abs(outer.x * 2 + outerSize.width - 1920 * scale) <= frame.width + 2, detail);
    assert.ok(Math.abs(outer.y * 2 + outerSize.height - 1200 * scale) <= frame.height + 2, detail);

    // Asked for less than its minimum, the window stops at 900 x 500 and the page redraws the
    // toolbar at that size.
    await session.executeAsync(() => window.__TANDEMIX__.shell("window", "set_size", { width: 300, height: 200 }));
    await new Promise((r) => setTimeout(r, 500));
    const shrunk = await session.executeAsync(() => window.__TANDEMIX__.shell("window", "inner_size"));
    assert.deepEqual(shrunk, { width: 900 * scale, height: 500 * scale });
    // The picture is the page's: the window less its menu bar.
    const picture = await saveScreenshot(session, "shell-main-window.png");
    assert.deepEqual(picture, { width: shrunk.width, height: shrunk.height - (await pageTop(session)) * scale });
    const toolbar = await session.execute(() => {
      const box = document.querySelector(".toolbar")?.getBoundingClientRect();
      return box && { top: box.top, width: box.width, buttons: document.querySelectorAll(".toolbar .tb-glyph").length };
    });
    assert.ok(toolbar && toolbar.top === 0 && toolbar.width === 900 && toolbar.buttons > 0, JSON.stringify(toolbar));
  } finally {
    await program.stop();
  }
});

test("an inline script does not run while an inline style applies", async () => {
  const program = await startProgram();
  try {
    const { session } = program;
    const result = await session.executeAsync(async () => {
      const script = document.createElement("script");
      script.textContent = "window.__inlineRan = true;";
      document.body.appendChild(script);
      const box = document.createElement("div");
      box.setAttribute("style", "width: 123px");
      document.body.appendChild(box);
      await new Promise((r) => setTimeout(r, 200));
      return { ran: window.__inlineRan === true, width: getComputedStyle(box).width };
    });
    assert.deepEqual(result, { ran: false, width: "123px" });
  } finally {
    await program.stop();
  }
});

test("a bridge message without the right key is refused and dispatches nothing", async () => {
  const program = await startProgram();
  const folder = mkdtempSync("/tmp/tandemix-key-");
  const target = join(folder, "made-by-bridge");
  try {
    const { session } = program;
    const answers = await session.executeAsync(async (path) => {
      const handler = window.webkit.messageHandlers.tandemix;
      const send = async (key) =>
        JSON.parse(await handler.postMessage(JSON.stringify({ key, kind: "command", name: "create_dir", args: { path } })));
      return [await send("00000000000000000000000000000000"), await send(undefined), await send("")];
    }, target);
    for (const answer of answers) assert.deepEqual(answer, { ok: false, error: "invalid invocation key" });
    assert.equal(existsSync(target), false);
  } finally {
    await program.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});

test("a shell operation outside the grants is refused", async () => {
  const program = await startProgram();
  try {
    const error = await program.session
      .executeAsync(() => window.__TANDEMIX__.shell("window", "set_always_on_top", { alwaysOnTop: true }))
      .then(() => null, (e) => e.message);
    assert.match(error, /set_always_on_top not allowed/);
  } finally {
    await program.stop();
  }
});

test("a value in browser storage survives a restart", async () => {
  const first = await startProgram();
  const home = first.home;
  await first.session.execute(() => localStorage.setItem("tandemix:e2e:v1", "kept"));
  await first.stop({ keepHome: true });
  const second = await startProgram({ home });
  try {
    assert.equal(await second.session.execute(() => localStorage.getItem("tandemix:e2e:v1")), "kept");
  } finally {
    await second.stop();
  }
});

test("unknown command names are refused by the shell", async () => {
  const program = await startProgram();
  try {
    const errors = await program.session.executeAsync(async () => {
      const out = [];
      for (const name of ["List_dir", "list_dir "]) {
        try {
          await window.__TANDEMIX__.invoke(name, {});
          out.push(null);
        } catch (e) {
          out.push(e);
        }
      }
      return out;
    });
    assert.deepEqual(errors, ["Command List_dir not found", "Command list_dir  not found"]);
  } finally {
    await program.stop();
  }
});

test("the app scheme serves only the embedded page files, and pages stay inside the app", async () => {
  const program = await startProgram();
  try {
    const { session } = program;
    const statuses = await session.executeAsync(async () => {
      const status = async (path) => {
        try {
          return (await fetch(path)).status;
        } catch {
          return "refused";
        }
      };
      const page = await fetch("/index.html");
      return {
        index: page.status,
        policy: page.headers.get("content-security-policy"),
        unknown: await status("/etc/passwd"),
        escaped: await status("/assets/../../etc/passwd"),
        root: await status("/"),
      };
    });
    assert.equal(statuses.index, 200);
    assert.match(statuses.policy, /^default-src 'self'; script-src 'self'; /);
    for (const key of ["unknown", "escaped", "root"]) assert.notEqual(statuses[key], 200, key);

    const opened = await session.execute(() => window.open("tandemix://app/index.html") === null);
    assert.equal(opened, true);
    await session.execute(() => {
      location.href = "file:///etc/passwd";
    });
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await session.url(), "tandemix://app/index.html");
  } finally {
    await program.stop();
  }
});
