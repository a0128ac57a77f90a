// Real pointer input for the whole-program tests, through WebDriver's actions.
import assert from "node:assert/strict";

// A real click (or double click) at a point, with keys held down around it.
export async function clickAt(session, point, { button = 0, count = 1, hold = [] } = {}) {
  assert.ok(point, "nothing to click at");
  const presses = [];
  for (let i = 0; i < count; i++) presses.push({ type: "pointerDown", button }, { type: "pointerUp", button });
  // A double click waits out the system's double-click time, so it never counts on from the last.
  const settle = { type: "pause", duration: count > 1 ? 500 : 0 };
  const pointer = [settle, { type: "pointerMove", x: point.x, y: point.y, origin: "viewport" }, ...presses, { type: "pause" }];
  const sources = [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: pointer }];
  if (hold.length > 0) {
    const keys = [
      ...hold.map((value) => ({ type: "keyDown", value })),
      ...Array.from({ length: pointer.length - hold.length }, () => ({ type: "pause" })),
    ];
    keys.push(...hold.map((value) => ({ type: "keyUp", value })));
    pointer.push(...Array.from({ length: keys.length - pointer.length }, () => ({ type: "pause" })));
    sources.unshift({ type: "key", id: "keyboard", actions: keys });
  }
  await session.actions(sources);
}
