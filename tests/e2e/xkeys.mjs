// Real key presses to the program's window through the X server (xdotool), so that keys take the
// path a user's keys take: GTK, the web view, the page.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";

// The program's window as the X server sees it: content size and position, and the frame.
export function xWindow() {
  const info = execFileSync("xwininfo", ["-name", "Tandemix"], { encoding: "utf8" });
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
  const id = /Window id: (0x[0-9a-f]+)/.exec(info)[1];
  const extents = execFileSync("xprop", ["-id", id, "_NET_FRAME_EXTENTS"], { encoding: "utf8" });
  const [left, , top] = (/=\s*(.*)$/m.exec(extents)?.[1] ?? "0, 0, 0, 0").split(",").map(Number);
  const x = number("Absolute upper-left X");
  const y = number("Absolute upper-left Y");
  return { id, width: number("Width"), height: number("Height"), frameX: x - left, frameY: y - top, frameTop: top };
}

// Real key presses to the program's window; a pause between them keeps type-ahead's 800 ms apart
// only where the test waits on purpose.
export function keys(...names) {
  const { id } = xWindow();
  execFileSync("xdotool", ["windowactivate", "--sync", id]);
  execFileSync("xdotool", ["key", "--delay", "60", ...names]);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// How far the page's coordinates lie from the window's (the menu bar above the page, say): the X
// pointer is moved from the window's corner, which is not the page's while the bar is shown, onto
// the point (x, y) of the window, and the page reports where it saw the last move.
export async function pageOffset(session, id = xWindow().id, { x = 300, y = 300 } = {}) {
  execFileSync("xdotool", ["mousemove", "--window", id, "0", "0"]);
  await session.execute(() => {
    window.__lastMove = null;
    document.addEventListener("mousemove", (e) => (window.__lastMove = { x: e.clientX, y: e.clientY }), { capture: true });
  });
  execFileSync("xdotool", ["mousemove", "--window", id, String(x), String(y)]);
  for (let i = 0; i < 150; i++) {
    await sleep(100);
    const seen = await session.execute(() => window.__lastMove);
    // A move at x 0 is the corner's, when the page reaches up to it.
    if (seen && seen.x !== 0) return { x: x - seen.x, y: y - seen.y };
  }
  throw new Error("the page saw no pointer move");
}

// The height of what stands above the page in the window (its menu bar), measured once per
// session near the window's left edge; the pointer goes back afterwards. The harness measures it
// as the program starts: a pointer moved later could carry off a drag a test holds.
const tops = new WeakMap();
export async function pageTop(session) {
  if (!tops.has(session)) {
    const at = execFileSync("xdotool", ["getmouselocation", "--shell"], { encoding: "utf8" });
    const [px, py] = ["X", "Y"].map((name) => new RegExp(`^${name}=(\\d+)`, "m").exec(at)[1]);
    try {
      tops.set(session, (await pageOffset(session, xWindow().id, { x: 10, y: 100 })).y);
    } finally {
      execFileSync("xdotool", ["mousemove", px, py]);
    }
  }
  return tops.get(session);
}

// A right click at a point of the page through the X server (the driver's own does not open a
// context menu here).
export async function rightClickAt(session, point) {
  assert.ok(point, "nothing to click at");
  const { id } = xWindow();
  execFileSync("xdotool", ["windowactivate", "--sync", id]);
  const offset = await pageOffset(session, id);
  execFileSync("xdotool", ["mousemove", "--window", id, String(point.x + offset.x), String(point.y + offset.y), "click", "3"]);
}
