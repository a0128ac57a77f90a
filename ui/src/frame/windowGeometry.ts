// The window's size and position, kept in browser storage under `windowKey` in logical pixels.
// The size saved is the content size, which is what the shell's set_size sets, so a window keeps
// its size across restarts instead of growing by its title bar each time; the position saved is
// the frame's corner, which is what set_position places.
import { createDelayedWrite } from "./delayedWrite";
import { listen, shellOperation, type Unlisten } from "./shell";
import { readStoredJson, windowKey, writeStored } from "./storageKeys";

export interface WindowGeometry {
  width: number;
  height: number;
  x: number | null;
  y: number | null;
}

const SAVE_DELAY_MS = 300;

const inRange = (value: unknown, min: number, max: number): value is number =>
  typeof value === "number" && value >= min && value <= max;
const numberOrNull = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);

/** Checks a stored geometry; null when its size is out of range. */
export function parseWindowGeometry(raw: unknown): WindowGeometry | null {
  if (typeof raw !== "object" || raw === null) return null;
  const r = raw as Record<string, unknown>;
  if (!inRange(r.width, 400, 10_000) || !inRange(r.height, 300, 10_000)) return null;
  return { width: r.width, height: r.height, x: numberOrNull(r.x), y: numberOrNull(r.y) };
}

/** This window's saved geometry, or null. */
export function readWindowGeometry(): WindowGeometry | null {
  return parseWindowGeometry(readStoredJson(windowKey));
}

const delayedSave = createDelayedWrite(SAVE_DELAY_MS);

/** Writes the geometry 300 ms after the last call, or sooner when the page goes away. */
export function saveWindowGeometry(geometry: WindowGeometry): void {
  delayedSave.schedule(() => writeStored(windowKey, JSON.stringify(geometry)));
}

const windowCall = <T = unknown>(op: string, args?: Record<string, unknown>) => shellOperation<T>("window", op, args);

interface Size {
  width: number;
  height: number;
}
interface Position {
  x: number;
  y: number;
}

// Reads the window as it stands (physical pixels) and saves it in logical pixels.
async function saveCurrentGeometry(): Promise<void> {
  const [size, position] = await Promise.all([windowCall<Size>("inner_size"), windowCall<Position>("outer_position")]);
  const ratio = window.devicePixelRatio || 1;
  saveWindowGeometry({
    width: Math.round(size.width / ratio),
    height: Math.round(size.height / ratio),
    x: Math.round(position.x / ratio),
    y: Math.round(position.y / ratio),
  });
}

/**
 * Gives the window its saved size and position, then saves them after every resize or move.
 * Resolves to the function that stops the saving.
 */
export async function restoreWindowGeometry(): Promise<Unlisten> {
  const saved = readWindowGeometry();
  if (saved) {
    try {
      await windowCall("set_size", { width: saved.width, height: saved.height });
      if (saved.x !== null && saved.y !== null) await windowCall("set_position", { x: saved.x, y: saved.y });
    } catch {
      // The window stays as the shell opened it.
    }
  }
  const save = () => {
    saveCurrentGeometry().catch((error) => console.error("reading the window geometry failed", error));
  };
  const removers = [await listen("shell://resized", save), await listen("shell://moved", save)];
  return () => removers.forEach((remove) => remove());
}
