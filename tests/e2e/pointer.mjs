// Real input for the end-to-end tests: where an element is, and clicks, hovers and typing as
// WebDriver actions, which take the path a user's input takes; the theme through its toolbar button.
import assert from "node:assert/strict";

export const CTRL = "\uE009";
export const SHIFT = "\uE008";
export const ENTER = "\uE007";
export const ESCAPE = "\uE00C";
export const BACKSPACE = "\uE003";

/** The centre of the first element matching `selector` whose text (a row: its name) is `text`, or of the first at all for null. */
export const centreOf = (session, selector, text = null) =>
  session.execute(
    (selector, text) => {
      const found = [...document.querySelectorAll(selector)].find(
        (e) => text === null || (e.querySelector(".name")?.lastChild ?? e).textContent.trim() === text,
      );
      if (!found) return null;
      const r = found.getBoundingClientRect();
      return { x: Math.round(r.left + Math.min(r.width / 2, 40)), y: Math.round(r.top + r.height / 2) };
    },
    selector,
    text,
  );

/** A click (or double click, or right click with button 2) at the point, keys held around it. */
export async function clickAt(session, point, { button = 0, count = 1, hold = [] } = {}) {
  assert.ok(point, "nothing to click at");
  const presses = [];
  for (let i = 0; i < count; i++) presses.push({ type: "pointerDown", button }, { type: "pointerUp", button });
  // A double click waits out the system's double-click time, so it never counts on from the last.
  const settle = { type: "pause", duration: count > 1 ? 500 : 0 };
  const pointer = [settle, { type: "pointerMove", x: point.x, y: point.y, origin: "viewport" }, ...presses, { type: "pause" }];
  const sources = [{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: pointer }];
  if (hold.length > 0) {
    const keys = [...hold.map((value) => ({ type: "keyDown", value })), ...Array.from({ length: pointer.length - hold.length }, () => ({ type: "pause" }))];
    keys.push(...hold.map((value) => ({ type: "keyUp", value })));
    pointer.push(...Array.from({ length: keys.length - pointer.length }, () => ({ type: "pause" })));
    sources.unshift({ type: "key", id: "keyboard", actions: keys });
  }
  await session.actions(sources);
}

/** Moves the pointer onto the point, as a hover. */
export async function hoverAt(session, point) {
  assert.ok(point, "nothing to hover");
  await session.actions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [{ type: "pointerMove", x: point.x, y: point.y, origin: "viewport" }] }]);
}

/** Types the text key by key into whatever has the focus. */
export async function typeText(session, text) {
  const actions = [...text].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]);
  await session.actions([{ type: "key", id: "keyboard", actions }]);
}

/** Clicks into the field matching `selector` (the n-th), empties it and types `text`. */
export async function fillField(session, selector, text, n = 0) {
  const point = await session.execute(
    (selector, n) => {
      const field = document.querySelectorAll(selector)[n];
      if (!field) return null;
      const r = field.getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
    },
    selector,
    n,
  );
  await clickAt(session, point);
  await session.pressKeys(CTRL, "a");
  await session.pressKeys(BACKSPACE);
  if (text !== "") await typeText(session, text);
}

/** Clicks the toolbar's theme button until the page shows `theme` ("light" or "dark"). */
export async function setTheme(session, theme) {
  for (let i = 0; i < 3 && (await session.execute(() => document.documentElement.dataset.theme)) !== theme; i++) {
    await session.execute(() => document.querySelector(".toolbar [title^='Theme']").click());
  }
  assert.equal(await session.execute(() => document.documentElement.dataset.theme), theme);
}
