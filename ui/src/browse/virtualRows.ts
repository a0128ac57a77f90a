// Which rows of a long listing are drawn: those in view, 10 above and enough below to make 20
// more, between two spacers that keep the scroll height of the whole list.

export const rowHeight = 22;
/** Up to this many entries every row is drawn. */
export const virtualThreshold = 500;
const rowsAbove = 10;
const extraRows = 20;

export interface RowWindow {
  first: number;
  last: number;
  /** Heights of the spacers before and after the drawn rows, in pixels; 0 when not virtual. */
  padTop: number;
  padBottom: number;
  virtual: boolean;
}

/**
 * The rows [first, last) to draw for `count` entries at `scrollTop` in a view `viewHeight` high,
 * rows being `height` pixels high (a pane's by default).
 */
export function rowWindow(count: number, scrollTop: number, viewHeight: number, height: number = rowHeight): RowWindow {
  if (count <= virtualThreshold) return { first: 0, last: count, padTop: 0, padBottom: 0, virtual: false };
  // An offset past the end (before the browser has clamped it) still draws the last rows.
  const top = Math.min(count, Math.floor(scrollTop / height));
  const first = Math.max(0, top - rowsAbove);
  const last = Math.min(count, first + Math.ceil(viewHeight / height) + extraRows);
  return { first, last, padTop: first * height, padBottom: (count - last) * height, virtual: true };
}
