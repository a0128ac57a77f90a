// Browser-storage keys of the records each window keeps for itself: "main" uses the plain key,
// every other window the key, a colon and its label.
import { windowLabel } from "./shell";

function labelOrNone(): string {
  try {
    return windowLabel();
  } catch {
    return "";
  }
}

/** The key of `base` for this window; the plain key when the label cannot be read. */
export function windowStorageKey(base: string, label: string = labelOrNone()): string {
  return label === "" || label === "main" ? base : `${base}:${label}`;
}

/** This window's workspace key, fixed when the script loads. */
export const workspaceKey = windowStorageKey("tandemix:v1");
/** This window's geometry key, fixed when the script loads. */
export const windowKey = windowStorageKey("tandemix:window:v1");

/** The stored text under `key`, or null when storage cannot be read. */
export function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Stores `text` under `key`; a storage that refuses is ignored. */
export function writeStored(key: string, text: string): void {
  try {
    localStorage.setItem(key, text);
  } catch {
    // Full or unavailable storage: the state is simply not kept.
  }
}

/** The JSON value stored under `key`, or undefined when absent, unreadable or not JSON. */
export function readStoredJson(key: string): unknown {
  const text = readStored(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}
