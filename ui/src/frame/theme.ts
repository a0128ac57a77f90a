// The page's theme: the user's setting ("auto", "light", "dark"), kept in browser storage, and the
// theme it resolves to, written as "data-theme" on the root element where the style sheet's light
// palette picks it up. Other windows read the setting again only when they start.
import { createSignal } from "solid-js";
import { translate } from "../i18n";

export type ThemeSetting = "auto" | "light" | "dark";
export type AppliedTheme = "light" | "dark";
export type ThemeListener = (setting: ThemeSetting, theme: AppliedTheme) => void;

export const themeStorageKey = "tandemix:theme:v1";
const lightQuery = "(prefers-color-scheme: light)";

const [themeSetting, setSettingSignal] = createSignal<ThemeSetting>("auto");

/** The user's setting; "auto" until `initTheme` has read the stored one. */
export { themeSetting };

// Each registration is its own record, so adding one function twice needs two removals.
let listeners: { listener: ThemeListener }[] = [];
let followingSystem = false;

function asSetting(value: unknown): ThemeSetting {
  return value === "light" || value === "dark" ? value : "auto";
}

// A page without media queries (or one that refuses them) counts as not light.
function colourSchemeQuery(): MediaQueryList | null {
  try {
    return typeof window.matchMedia === "function" ? window.matchMedia(lightQuery) : null;
  } catch {
    return null;
  }
}

function resolve(setting: ThemeSetting): AppliedTheme {
  if (setting !== "auto") return setting;
  return colourSchemeQuery()?.matches ? "light" : "dark";
}

function storedSetting(): ThemeSetting {
  try {
    return asSetting(localStorage.getItem(themeStorageKey));
  } catch {
    return "auto";
  }
}

/** Resolves the setting, writes "data-theme" and calls every listener with (setting, theme). */
export function applyTheme(setting: ThemeSetting): void {
  const value = asSetting(setting);
  const theme = resolve(value);
  try {
    document.documentElement.setAttribute("data-theme", theme);
  } catch {
    // A root element that refuses the attribute must not keep the listeners from the change.
  }
  for (const entry of [...listeners]) {
    try {
      entry.listener(value, theme);
    } catch (error) {
      console.error("theme listener failed", error);
    }
  }
}

/** Keeps the setting, stores it (a failed write is ignored) and applies it; others count as "auto". */
export function setTheme(setting: ThemeSetting): void {
  const value = asSetting(setting);
  setSettingSignal(value);
  try {
    localStorage.setItem(themeStorageKey, value);
  } catch {
    // The setting still holds for this page.
  }
  applyTheme(value);
}

function onSystemSchemeChange(): void {
  if (themeSetting() === "auto") applyTheme("auto");
}

/** Applies the stored setting and re-applies it on every system scheme change while it is "auto". */
export function initTheme(): void {
  const setting = storedSetting();
  setSettingSignal(setting);
  applyTheme(setting);
  if (followingSystem) return;
  const query = colourSchemeQuery();
  if (!query) return;
  if (typeof query.addEventListener === "function") {
    query.addEventListener("change", onSystemSchemeChange);
  } else {
    query.addListener(onSystemSchemeChange); // engines from before MediaQueryList was an EventTarget
  }
  followingSystem = true;
}

const nextSetting: Record<ThemeSetting, ThemeSetting> = { auto: "light", light: "dark", dark: "auto" };

/** Moves the setting on: "auto" → "light" → "dark" → "auto"; answers the new setting. */
export function cycleTheme(): ThemeSetting {
  const next = nextSetting[themeSetting()];
  setTheme(next);
  return next;
}

/** Adds a listener called with (setting, applied theme) after every application; answers its remover. */
export function onThemeChange(listener: ThemeListener): () => void {
  const entry = { listener };
  listeners.push(entry);
  return () => {
    listeners = listeners.filter((other) => other !== entry);
  };
}

/** The setting's name in the toolbar's tooltip, in the page's language. */
export function themeLabel(setting: string): string {
  return translate(setting === "light" ? "toolbar.theme.light" : setting === "dark" ? "toolbar.theme.dark" : "toolbar.theme.auto");
}

/** The face of the toolbar's theme button. */
export function themeGlyph(setting: string): string {
  return setting === "light" ? "\u2600\uFE0E" : setting === "dark" ? "\u263E" : "\u25D0";
}
