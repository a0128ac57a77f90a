// The page's language: the user's setting ("auto", "de", "en"), kept in browser storage, and the
// language it resolves to. Both are Solid signals, so views that read them redraw on a change.
import { batch, createSignal } from "solid-js";

export type Language = "de" | "en";
export type LanguageSetting = "auto" | Language;
export type LanguageListener = (setting: LanguageSetting, language: Language) => void;

export const languageStorageKey = "tandemix:lang:v1";

const [languageSetting, setSettingSignal] = createSignal<LanguageSetting>("auto");
const [currentLanguage, setLanguageSignal] = createSignal<Language>("en");

/** The user's setting; "auto" until `initLanguage` has read the stored one. */
export { languageSetting };
/** The language texts are shown in; "en" until `initLanguage` has run. */
export { currentLanguage };

// Each registration is its own record, so adding one function twice needs two removals.
let listeners: { listener: LanguageListener }[] = [];
let followingBrowser = false;

function asSetting(value: unknown): LanguageSetting {
  return value === "de" || value === "en" ? value : "auto";
}

function browserLanguage(): Language {
  try {
    const language = navigator.language;
    return typeof language === "string" && language.toLowerCase().startsWith("de") ? "de" : "en";
  } catch {
    return "en";
  }
}

/** The language a setting stands for now: "auto" follows the browser's preferred language. */
export function resolveLanguage(setting: LanguageSetting): Language {
  return setting === "auto" ? browserLanguage() : setting;
}

function storedSetting(): LanguageSetting {
  try {
    return asSetting(localStorage.getItem(languageStorageKey));
  } catch {
    return "auto";
  }
}

function apply(setting: LanguageSetting): void {
  const language = resolveLanguage(setting);
  batch(() => {
    setSettingSignal(setting);
    setLanguageSignal(language);
  });
  try {
    document.documentElement.setAttribute("lang", language);
  } catch {
    // A root element that refuses the attribute changes nothing else.
  }
  for (const entry of [...listeners]) {
    try {
      entry.listener(setting, language);
    } catch (error) {
      // One failing listener must not keep the menus or later listeners from the change.
      console.error("language listener failed", error);
    }
  }
}

function onBrowserLanguageChange(): void {
  if (languageSetting() === "auto") apply("auto");
}

/** Stores the setting (a failed write is ignored) and applies it; other values count as "auto". */
export function setLanguage(setting: LanguageSetting): void {
  const value = asSetting(setting);
  try {
    localStorage.setItem(languageStorageKey, value);
  } catch {
    // The setting still holds for this page.
  }
  apply(value);
}

/** Applies the stored setting and follows the browser's language while the setting is "auto". */
export function initLanguage(): void {
  apply(storedSetting());
  if (!followingBrowser) {
    window.addEventListener("languagechange", onBrowserLanguageChange);
    followingBrowser = true;
  }
}

const nextSetting: Record<LanguageSetting, LanguageSetting> = { auto: "de", de: "en", en: "auto" };

/** Moves the setting on: "auto" → "de" → "en" → "auto"; answers the new setting. */
export function cycleLanguage(): LanguageSetting {
  const next = nextSetting[languageSetting()];
  setLanguage(next);
  return next;
}

/** Adds a listener called with (setting, language) after every change; answers its remover. */
export function onLanguageChange(listener: LanguageListener): () => void {
  const entry = { listener };
  listeners.push(entry);
  return () => {
    listeners = listeners.filter((other) => other !== entry);
  };
}

/** The locale numbers and dates are formatted in. */
export function dateLocale(): "de-DE" | "en-US" {
  return currentLanguage() === "de" ? "de-DE" : "en-US";
}

/** The setting's name in the toolbar's tooltip: "Auto", "DE" or "EN". */
export function languageLabel(setting: string): string {
  return setting === "auto" ? "Auto" : setting === "de" ? "DE" : "EN";
}

/** The face of the toolbar's language button: the globe for "auto", else "DE" or "EN". */
export function languageGlyph(setting: string): string {
  return setting === "auto" ? "🌐" : setting === "de" ? "DE" : "EN";
}
