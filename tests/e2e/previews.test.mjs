// The preview pane, the recursive search and the properties dialog in the real program, driven by
// real keys (xdotool) and a real mouse (WebDriver actions), with screenshots in both themes.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { crc32, deflateSync } from "node:zlib";
import { freshHome, saveScreenshot, startProgram, stopProgram, waitFor } from "./harness.mjs";

// A PNG of width x height in one colour.
function png(width, height, [r, g, b]) {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8); // 8 bits, RGB
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set([r, g, b], 1 + x * 3);
  const pixels = Buffer.concat(Array.from({ length: height }, () => row));
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(pixels)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

// A home holding work/ with notes.md, photo.png (800 x 600) and docs/ with three PDF names.
function fixtureHome() {
  const home = freshHome();
  const work = join(home, "work");
  mkdirSync(join(work, "docs", "sub"), { recursive: true });
  writeFileSync(join(work, "notes.md"), "# Einkaufsliste\n- Brot\n- Käse\n");
  writeFileSync(join(work, "photo.png"), png(800, 600, [40, 120, 200]));
  for (const name of ["docs/a.pdf", "docs/b.PDF", "docs/sub/c.pdf.bak"]) writeFileSync(join(work, name), "%PDF-1.4\n");
  return { home, work };
}

function keys(...names) {
  const info = execFileSync("xwininfo", ["-name", "Tandemix"], { encoding: "utf8" });
  const id = /Window id: (0x[0-9a-f]+)/.exec(info)[1];
  execFileSync("xdotool", ["windowactivate", "--sync", id]);
  execFileSync("xdotool", ["key", "--delay", "60", ...names]);
}

// The visible window of that title once it shows (xdotool waits for it), with its size; or, with
// visible false, null once it is hidden.
function quickLookWindow(title, visible = true) {
  const search = () => {
    try {
      return execFileSync("xdotool", ["search", "--onlyvisible", "--name", `^${title}$`], { encoding: "utf8" }).trim();
    } catch {
      return ""; // none
    }
  };
  for (let i = 0; i < 150; i++) {
    const id = search().split("\n")[0];
    if (visible && id) {
      const info = execFileSync("xwininfo", ["-id", id], { encoding: "utf8" });
      return { width: Number(/Width:\s+(\d+)/.exec(info)[1]), height: Number(/Height:\s+(\d+)/.exec(info)[1]) };
    }
    if (!visible && !id) return null;
    execFileSync("sleep", ["0.1"]);
  }
  throw new Error(`the window ${title} did not ${visible ? "show" : "hide"}`);
}

function typeText(text) {
  execFileSync("xdotool", ["type", "--delay", "60", text]);
}

// A real click on the centre of the first element that matches and, when given, shows `text`.
async function click(session, selector, text = null) {
  const point = await waitFor(
    session,
    (selector, text) => {
      const found = [...document.querySelectorAll(selector)].find((e) => text === null || e.textContent.includes(text));
      if (!found) return null;
      const r = found.getBoundingClientRect();
      return { x: Math.round(r.left + Math.min(r.width / 2, 60)), y: Math.round(r.top + r.height / 2) };
    },
    15000,
    selector,
    text,
  );
  await session.actions([
    {
      type: "pointer",
      id: "mouse",
      parameters: { pointerType: "mouse" },
      actions: [
        { type: "pointerMove", x: point.x, y: point.y, origin: "viewport" },
        { type: "pointerDown", button: 0 },
        { type: "pointerUp", button: 0 },
        { type: "pause" },
      ],
    },
  ]);
}

const left = (session) =>
  session.execute(() => {
    const p = window.__TANDEMIX_STORE__.appStore.left;
    return { cwd: p.cwd, cursor: p.entries[p.cursor]?.name, selected: [...p.selected].map((s) => s.slice(s.lastIndexOf("/") + 1)) };
  });

const theme = (session, name) =>
  session.execute((name) => {
    document.documentElement.dataset.theme = name;
  }, name);

test("the preview, the search and the properties work on real files", async () => {
  const { home, work } = fixtureHome();
  const program = await startProgram({ home });
  const { session } = program;
  try {
    await waitFor(session, () => document.querySelectorAll(".pane[data-pane='left'] .row").length > 0);
    assert.equal((await left(session)).cursor, "work");
    keys("Return");
    await waitFor(session, (w) => window.__TANDEMIX_STORE__.appStore.left.cwd === w, 15000, work);

    // Preview: the text's first line, then the picture at its thumbnail's natural size.
    await theme(session, "dark");
    keys("ctrl+i", "Down");
    await waitFor(session, () => document.querySelector(".pv-text")?.textContent.startsWith("# Einkaufsliste\n"));
    assert.equal(await session.execute(() => document.querySelector(".pv-title").textContent), "notes.md");

    // F3: the preview window under the file's name holds its text (a text area, wider than the
    // 256-px icon a file without a preview gets); F3 again hides it.
    keys("F3");
    const shown = quickLookWindow("notes.md");
    assert.ok(shown.width >= 720, `the preview window is ${shown.width} px wide`);
    keys("F3");
    assert.equal(quickLookWindow("notes.md", false), null, "F3 again hides it");
    keys("Down");
    const size = await waitFor(session, () => {
      const image = document.querySelector(".pv-image");
      return image?.complete && image.naturalWidth > 0 ? [image.naturalWidth, image.naturalHeight] : null;
    });
    assert.deepEqual(size, [256, 192]);
    await saveScreenshot(session, "preview-dark.png");
    await theme(session, "light");
    await saveScreenshot(session, "preview-light.png");
    await theme(session, "dark");

    // Search: Ctrl+F, a pattern, and a click on a hit opens its folder with the hit selected.
    keys("ctrl+f");
    await waitFor(session, () => document.activeElement?.classList.contains("search-input"));
    typeText("*.pdf");
    await waitFor(session, () => document.querySelector(".search-info")?.textContent === "3 Treffer");
    const hits = await session.execute(() => [...document.querySelectorAll(".search-name")].map((e) => e.textContent).sort());
    assert.deepEqual(hits, ["📄 a.pdf", "📄 b.PDF", "📄 c.pdf.bak"]);
    await saveScreenshot(session, "search-dark.png");
    await theme(session, "light");
    await saveScreenshot(session, "search-light.png");
    await theme(session, "dark");
    await click(session, ".search-row", "b.PDF");
    await waitFor(session, () => !document.querySelector(".search-overlay"));
    await waitFor(session, (d) => window.__TANDEMIX_STORE__.appStore.left.cwd === d, 15000, join(work, "docs"));
    assert.deepEqual((await left(session)).selected, ["b.PDF"]);

    // Properties of docs: its contents counted.
    keys("BackSpace");
    await waitFor(session, (w) => window.__TANDEMIX_STORE__.appStore.left.cwd === w, 15000, work);
    keys("Home", "ctrl+alt+i");
    await waitFor(session, () => [...document.querySelectorAll(".props-table td")].some((td) => td.textContent === "3 Dateien, 1 Ordner"));
    await saveScreenshot(session, "properties-dark.png");
    keys("Escape");
    await waitFor(session, () => !document.querySelector(".modal-props"));

    // Permissions of notes.md: 0600 applies, 0758 is refused before any call.
    keys("Down", "ctrl+alt+i");
    await waitFor(session, () => document.querySelector(".props-octal")?.value === "0644");
    await click(session, ".props-octal");
    keys("ctrl+a");
    typeText("0600");
    keys("Return");
    await waitFor(session, () => document.querySelector(".props-mode")?.textContent === "rw-------");
    assert.equal(statSync(join(work, "notes.md")).mode & 0o7777, 0o600);
    keys("ctrl+a");
    typeText("0758");
    keys("Return");
    await waitFor(session, () => document.querySelector(".props-error td")?.textContent === "Ungültiger Oktalwert (z. B. 0755).");
    assert.equal(statSync(join(work, "notes.md")).mode & 0o7777, 0o600);
    await theme(session, "light");
    await saveScreenshot(session, "properties-light.png");
  } finally {
    await stopProgram(program);
  }
});
