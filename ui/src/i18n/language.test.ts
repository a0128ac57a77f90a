import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as solid from "solid-js";

type LanguageModule = typeof import("./language");
const storageKey = "tandemix:lang:v1";

// Each test gets the module as a freshly loaded page would: no setting applied, no listeners.
async function freshModule(): Promise<LanguageModule> {
  vi.resetModules();
  vi.doMock("solid-js", () => solid); // one Solid instance, as on the page
  return import("./language");
}

function browserLanguage(value: string | undefined | Error): void {
  const getter = vi.spyOn(navigator, "language", "get");
  if (value instanceof Error) {
    getter.mockImplementation(() => {
      throw value;
    });
  } else {
    getter.mockReturnValue(value as string);
  }
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("lang");
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("initLanguage", () => {
  // stored value (null: none), browser language, setting, resolved language
  const cases: [string | null, string | undefined | Error, string, string][] = [
    [null, "de-AT", "auto", "de"],
    [null, "fr-FR", "auto", "en"],
    [null, undefined, "auto", "en"],
    [null, "", "auto", "en"],
    [null, new Error("no language"), "auto", "en"],
    ["auto", "DE-ch", "auto", "de"],
    ["DE", "fr-FR", "auto", "en"],
    ["de", "en-US", "de", "de"],
    ["en", "de-DE", "en", "en"],
    ["deutsch", "en-US", "auto", "en"],
  ];

  it.each(cases)("stored %j with browser %j → %s / %s", async (stored, browser, setting, language) => {
    if (stored !== null) localStorage.setItem(storageKey, stored);
    browserLanguage(browser);
    const lang = await freshModule();
    lang.initLanguage();
    expect([lang.languageSetting(), lang.currentLanguage()]).toEqual([setting, language]);
    expect(document.documentElement.getAttribute("lang")).toBe(language);
  });

  it("starts as auto / en before it has run", async () => {
    browserLanguage("de-DE");
    const lang = await freshModule();
    expect([lang.languageSetting(), lang.currentLanguage(), lang.dateLocale()]).toEqual(["auto", "en", "en-US"]);
  });

  it("ignores storage that cannot be read", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    browserLanguage("de-DE");
    const lang = await freshModule();
    lang.initLanguage();
    expect([lang.languageSetting(), lang.currentLanguage()]).toEqual(["auto", "de"]);
  });

  it("follows the browser's language while the setting is auto, once however often it ran", async () => {
    browserLanguage("en-US");
    const lang = await freshModule();
    const calls: string[] = [];
    lang.onLanguageChange((setting, language) => calls.push(`${setting}/${language}`));
    lang.initLanguage();
    lang.initLanguage();
    calls.length = 0;

    browserLanguage("de-DE");
    window.dispatchEvent(new Event("languagechange"));
    expect(lang.currentLanguage()).toBe("de");
    expect(calls).toEqual(["auto/de"]);

    lang.setLanguage("en");
    calls.length = 0;
    browserLanguage("de-AT");
    window.dispatchEvent(new Event("languagechange"));
    expect(lang.currentLanguage()).toBe("en");
    expect(calls).toEqual([]);
  });
});

describe("setLanguage and cycleLanguage", () => {
  it("cycles auto → de → en → auto, storing every step", async () => {
    browserLanguage("fr-FR");
    const lang = await freshModule();
    lang.initLanguage();
    const steps: [string, string | null, string][] = [];
    for (let i = 0; i < 3; i++) {
      const next = lang.cycleLanguage();
      steps.push([next, localStorage.getItem(storageKey), lang.currentLanguage()]);
    }
    expect(steps).toEqual([
      ["de", "de", "de"],
      ["en", "en", "en"],
      ["auto", "auto", "en"],
    ]);
    expect(lang.languageSetting()).toBe("auto");
  });

  it("applies the setting for this page when storage refuses to write", async () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    browserLanguage("en-US");
    const lang = await freshModule();
    lang.setLanguage("de");
    expect([lang.languageSetting(), lang.currentLanguage(), lang.dateLocale()]).toEqual(["de", "de", "de-DE"]);
    expect(document.documentElement.getAttribute("lang")).toBe("de");
  });

  it("treats a setting it does not know as auto", async () => {
    browserLanguage("de-DE");
    const lang = await freshModule();
    lang.setLanguage("fr" as never);
    expect([lang.languageSetting(), localStorage.getItem(storageKey), lang.currentLanguage()]).toEqual([
      "auto",
      "auto",
      "de",
    ]);
  });

  it("calls listeners in the order they were added, past a failing one, until removed", async () => {
    browserLanguage("en-US");
    const lang = await freshModule();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const calls: string[] = [];
    const removeFirst = lang.onLanguageChange((setting, language) => calls.push(`first ${setting}/${language}`));
    lang.onLanguageChange(() => {
      throw new Error("broken view");
    });
    const record = (setting: string) => calls.push(`third ${setting}`);
    const removeThird = lang.onLanguageChange(record);
    lang.onLanguageChange(record);

    lang.setLanguage("de");
    expect(calls).toEqual(["first de/de", "third de", "third de"]);

    calls.length = 0;
    removeFirst();
    removeThird();
    removeThird();
    lang.setLanguage("auto");
    expect(calls).toEqual(["third auto"]);
  });
});

describe("language labels", () => {
  const cases: [string, string, string][] = [
    ["auto", "Auto", "🌐"],
    ["de", "DE", "DE"],
    ["en", "EN", "EN"],
    ["xx", "EN", "EN"],
  ];

  it.each(cases)("%s shows %s and %s", async (setting, label, glyph) => {
    const lang = await freshModule();
    expect([lang.languageLabel(setting), lang.languageGlyph(setting)]).toEqual([label, glyph]);
  });
});
