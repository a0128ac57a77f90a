import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as solid from "solid-js";

type ThemeModule = typeof import("./theme");
const storageKey = "tandemix:theme:v1";

// Each test gets the module as a freshly loaded page would: setting "auto", no listeners.
async function freshModule(): Promise<ThemeModule> {
  vi.resetModules();
  vi.doMock("solid-js", () => solid); // one Solid instance, as on the page
  return import("./theme");
}

// The system's colour scheme as the page sees it through matchMedia.
function fakeSystem(light: boolean) {
  const handlers = new Set<(event: { matches: boolean }) => void>();
  const query = {
    media: "(prefers-color-scheme: light)",
    matches: light,
    addEventListener: (_type: string, handler: (event: { matches: boolean }) => void) => handlers.add(handler),
    removeEventListener: (_type: string, handler: (event: { matches: boolean }) => void) => handlers.delete(handler),
  };
  const matchMedia = vi.fn((media: string) => {
    if (media !== query.media) throw new Error(`unexpected query ${media}`);
    return query;
  });
  vi.stubGlobal("matchMedia", matchMedia);
  return {
    switchTo(nowLight: boolean) {
      query.matches = nowLight;
      for (const handler of [...handlers]) handler({ matches: nowLight });
    },
    subscribers: () => handlers.size,
  };
}

const appliedTheme = () => document.documentElement.getAttribute("data-theme");

beforeEach(() => {
  localStorage.clear();
  document.documentElement.removeAttribute("data-theme");
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe("initTheme", () => {
  // stored value (null: none), system light?, setting, applied theme
  const cases: [string | null, boolean, string, string][] = [
    [null, true, "auto", "light"],
    [null, false, "auto", "dark"],
    ["blue", true, "auto", "light"],
    ["Dark", true, "auto", "light"],
    ["light", false, "light", "light"],
    ["dark", true, "dark", "dark"],
  ];

  it.each(cases)("stored %j, system light %s → %s / %s", async (stored, light, setting, theme) => {
    if (stored !== null) localStorage.setItem(storageKey, stored);
    fakeSystem(light);
    const mod = await freshModule();
    mod.initTheme();
    expect([mod.themeSetting(), appliedTheme()]).toEqual([setting, theme]);
  });

  it("ignores storage that cannot be read", async () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    fakeSystem(true);
    const mod = await freshModule();
    mod.initTheme();
    expect([mod.themeSetting(), appliedTheme()]).toEqual(["auto", "light"]);
  });

  it("resolves auto to dark on a page without media queries", async () => {
    vi.stubGlobal("matchMedia", undefined);
    const mod = await freshModule();
    mod.initTheme();
    expect([mod.themeSetting(), appliedTheme()]).toEqual(["auto", "dark"]);
  });
});

describe("following the system colour scheme", () => {
  it("re-applies at once under auto, not under a fixed setting, and subscribes once", async () => {
    const system = fakeSystem(false);
    const mod = await freshModule();
    const calls: string[] = [];
    mod.onThemeChange((setting, theme) => calls.push(`${setting}/${theme}`));
    mod.initTheme();
    mod.initTheme();
    expect(system.subscribers()).toBe(1);
    calls.length = 0;

    system.switchTo(true);
    expect(appliedTheme()).toBe("light");
    expect(calls).toEqual(["auto/light"]);

    mod.setTheme("dark");
    calls.length = 0;
    system.switchTo(false);
    system.switchTo(true);
    expect(appliedTheme()).toBe("dark");
    expect(calls).toEqual([]);

    mod.setTheme("auto");
    expect(appliedTheme()).toBe("light");
  });
});

describe("setTheme and cycleTheme", () => {
  it("cycles auto → light → dark → auto, storing and applying every step", async () => {
    fakeSystem(false);
    const mod = await freshModule();
    mod.initTheme();
    const steps: [string, string | null, string | null][] = [];
    for (let i = 0; i < 3; i++) {
      const next = mod.cycleTheme();
      steps.push([next, localStorage.getItem(storageKey), appliedTheme()]);
    }
    expect(steps).toEqual([
      ["light", "light", "light"],
      ["dark", "dark", "dark"],
      ["auto", "auto", "dark"],
    ]);
    expect(mod.themeSetting()).toBe("auto");
  });

  it("applies the setting for this page when storage refuses to write", async () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    fakeSystem(false);
    const mod = await freshModule();
    mod.setTheme("light");
    expect([mod.themeSetting(), appliedTheme()]).toEqual(["light", "light"]);
  });

  it("treats a setting it does not know as auto", async () => {
    fakeSystem(true);
    const mod = await freshModule();
    mod.setTheme("dark");
    mod.setTheme("blue" as never);
    expect([mod.themeSetting(), localStorage.getItem(storageKey), appliedTheme()]).toEqual(["auto", "auto", "light"]);
  });

  it("calls listeners with (setting, applied theme) in order, past a failing one, until removed", async () => {
    fakeSystem(true);
    const mod = await freshModule();
    vi.spyOn(console, "error").mockImplementation(() => {});
    const calls: string[] = [];
    const removeFirst = mod.onThemeChange((setting, theme) => calls.push(`first ${setting}/${theme}`));
    mod.onThemeChange(() => {
      throw new Error("broken view");
    });
    mod.onThemeChange((setting, theme) => calls.push(`third ${setting}/${theme}`));

    mod.setTheme("dark");
    mod.setTheme("auto");
    expect(calls).toEqual(["first dark/dark", "third dark/dark", "first auto/light", "third auto/light"]);

    calls.length = 0;
    removeFirst();
    removeFirst();
    mod.setTheme("light");
    expect(calls).toEqual(["third light/light"]);
  });
});

describe("theme labels", () => {
  // setting, German label, English label, glyph
  const cases: [string, string, string, string][] = [
    ["auto", "Auto", "Auto", "◐"],
    ["light", "Hell", "Light", "\u2600\uFE0E"],
    ["dark", "Dunkel", "Dark", "☾"],
  ];

  it.each(cases)("%s is called %s in German and %s in English, with %s in either", async (setting, german, english, glyph) => {
    const mod = await freshModule();
    const i18n = await import("../i18n");
    const seen = (["de", "en"] as const).map((language) => {
      i18n.setLanguage(language);
      return [mod.themeLabel(setting), mod.themeGlyph(setting)];
    });
    expect(seen).toEqual([[german, glyph], [english, glyph]]);
  });
});
