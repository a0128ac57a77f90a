// Real key presses to the program's window through the X server (xdotool), so that keys take the
// path a user's keys take: GTK, the web view, the page.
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
