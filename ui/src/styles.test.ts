import { afterAll, beforeAll, describe, expect, it } from "vitest";

// The sheet as the page loads it. The test runner leaves CSS imports empty, so it is read from
// disk; the file module is named at run time because the page's types do not describe node.
const fsModule = "node:fs";
const { readFileSync } = (await import(/* @vite-ignore */ fsModule)) as {
  readFileSync(path: string, encoding: "utf8"): string;
};
const here = decodeURIComponent(import.meta.url.replace(/^file:\/\//, ""));
const css = readFileSync(here.replace(/[^/]*$/, "styles.css"), "utf8");
let sheet: CSSStyleSheet;

beforeAll(() => {
  const style = document.createElement("style");
  style.textContent = css;
  document.head.append(style);
  sheet = style.sheet!;
});

afterAll(() => {
  document.head.replaceChildren();
  document.body.replaceChildren();
  document.documentElement.removeAttribute("data-theme");
});

function inTheme(theme: "dark" | "light"): CSSStyleDeclaration {
  document.documentElement.setAttribute("data-theme", theme);
  return getComputedStyle(document.documentElement);
}

// The computed property of the markup's innermost first element in the theme.
function styleOf(markup: string, property: keyof CSSStyleDeclaration, theme: "dark" | "light"): unknown {
  document.body.innerHTML = markup;
  let element = document.body.firstElementChild!;
  while (element.firstElementChild) element = element.firstElementChild;
  inTheme(theme);
  return getComputedStyle(element)[property];
}

describe("palettes", () => {
  // property, dark, light
  const palette: [string, string, string][] = [
    ["--bg", "#1e1e1e", "#f3f3f3"],
    ["--bg-elev", "#252526", "#e8e8e8"],
    ["--bg-pane", "#1b1b1b", "#fff"],
    ["--border", "#333", "#c8c8c8"],
    ["--text", "#e6e6e6", "#1c1c1c"],
    ["--text-dim", "#9a9a9a", "#6a6a6a"],
    ["--accent", "#2f6fe6", "#0a66d6"],
    ["--accent-bg", "#2f6fe640", "#0a66d62e"],
    ["--row-hover", "#2a2a2a", "#ececec"],
    ["--row-cursor", "#2f3a52", "#d6e4ff"],
    ["--row-selected", "#1e3a7a", "#c4d9ff"],
    ["--header", "#2a2a2a", "#e0e0e0"],
  ];

  it.each(palette)("%s is %s dark and %s light", (property, dark, light) => {
    expect(inTheme("dark").getPropertyValue(property).trim()).toBe(dark);
    expect(inTheme("light").getPropertyValue(property).trim()).toBe(light);
  });

  it("keeps one monospace list and declares the light colour scheme only in the light palette", () => {
    const mono = 'ui-monospace,SFMono-Regular,"SF Mono",Menlo,monospace';
    const dark = inTheme("dark");
    expect([dark.getPropertyValue("--mono").replace(/\s*,\s*/g, ","), dark.colorScheme]).toEqual([mono, "normal"]);
    const light = inTheme("light");
    expect([light.getPropertyValue("--mono").replace(/\s*,\s*/g, ","), light.colorScheme]).toEqual([mono, "light"]);
  });
});

describe("dialog kit and shared rules in both themes", () => {
  // markup (the element under test is the innermost first child), property, dark, light
  const rules: [string, keyof CSSStyleDeclaration, string, string][] = [
    ['<div class="modal-backdrop"></div>', "backgroundColor", "rgba(0, 0, 0, 0.4)", "rgba(0, 0, 0, 0.25)"],
    ['<div class="modal"></div>', "backgroundColor", "rgb(42, 42, 42)", "rgb(255, 255, 255)"],
    ['<div class="modal"></div>', "borderColor", "rgb(68, 68, 68)", "rgb(184, 184, 184)"],
    ['<div class="modal-actions"><button class="secondary"></button></div>', "backgroundColor", "rgb(68, 68, 68)", "rgb(208, 208, 208)"],
    ['<div class="modal-actions"><button class="danger"></button></div>', "backgroundColor", "rgb(208, 69, 69)", "rgb(208, 69, 69)"],
    ['<div class="modal-actions"><button class="danger"></button></div>', "color", "rgb(255, 255, 255)", "rgb(255, 255, 255)"],
    ['<div class="modal-list"></div>', "maxHeight", "140px", "140px"],
    ['<input class="prompt-input">', "backgroundColor", "rgb(30, 30, 30)", "rgb(255, 255, 255)"],
    ['<input class="prompt-input">', "borderColor", "rgb(85, 85, 85)", "rgb(184, 184, 184)"],
    ['<div class="error"></div>', "color", "rgb(255, 107, 107)", "rgb(198, 40, 40)"],
    ['<div class="toolbar"><button class="tb-glyph active"></button></div>', "backgroundColor", "rgb(58, 58, 58)", "rgb(208, 208, 208)"],
    // preview pane, search overlay, properties dialog
    ['<aside class="preview-pane"></aside>', "flexDirection", "column", "column"],
    ['<div class="pv-error"></div>', "color", "rgb(255, 122, 122)", "rgb(198, 40, 40)"],
    ['<div class="pv-error"></div>', "whiteSpace", "pre-wrap", "pre-wrap"],
    ['<img class="pv-image">', "backgroundColor", "rgb(17, 17, 17)", "rgb(243, 243, 243)"],
    ['<img class="pv-image">', "maxHeight", "260px", "260px"],
    ['<div class="pv-header"></div>', "textTransform", "uppercase", "uppercase"],
    ['<div class="search-overlay"></div>', "backgroundColor", "rgba(0, 0, 0, 0.5)", "rgba(0, 0, 0, 0.25)"],
    ['<div class="search-overlay"></div>', "zIndex", "100", "100"],
    ['<div class="search-dialog"></div>', "width", "720px", "720px"],
    ['<div class="modal modal-props"></div>', "minWidth", "480px", "480px"],
    ['<div class="modal modal-props"></div>', "maxWidth", "640px", "640px"],
    ['<table class="props-table"><tr class="props-error"><td></td></tr></table>', "color", "rgb(255, 107, 107)", "rgb(198, 40, 40)"],
  ];

  it.each(rules)("%s %s: dark %s, light %s", (markup, property, dark, light) => {
    expect([styleOf(markup, property, "dark"), styleOf(markup, property, "light")]).toEqual([dark, light]);
  });

  it("draws the toolbar glyphs with this system's colour emoji font after the designed one", () => {
    document.body.innerHTML = '<div class="toolbar"><button class="tb-glyph"></button></div>';
    const font = getComputedStyle(document.querySelector(".tb-glyph")!).fontFamily;
    expect(font.replace(/\s*,\s*/g, ",")).toBe('"Apple Color Emoji","Noto Color Emoji",-apple-system,sans-serif');
  });
});

describe("script-set properties, animations and the narrow-window query", () => {
  // Before a script sets them (and where one never runs) these must fall back, not break the rule.
  const scriptSet = ["--panes-tpl", "--sync-left", "--sync-shift", "--progress", "--vh", "--cx", "--cy"];

  it.each(scriptSet)("%s is used with a fallback wherever it is read", (property) => {
    const uses = [...css.matchAll(new RegExp(`var\\(\\s*${property}\\s*([,)])`, "g"))];
    expect(uses.length).toBeGreaterThan(0);
    expect(uses.map((use) => use[1])).toEqual(uses.map(() => ","));
  });

  it("defines the three animations and narrows the object-storage grid at 600px", () => {
    const rules = [...sheet.cssRules];
    const keyframes = rules.filter((rule): rule is CSSKeyframesRule => rule instanceof CSSKeyframesRule);
    expect(keyframes.map((rule) => rule.name).sort()).toEqual(["job-spin", "jobbar-indeterminate", "tb-spin"]);
    const media = rules.filter((rule): rule is CSSMediaRule => rule instanceof CSSMediaRule);
    expect(media.map((rule) => rule.media.mediaText)).toEqual(["(max-width: 600px)"]);
    expect(media[0].cssText).toContain(".object-profile-grid");
  });
});

describe("a pane's columns", () => {
  // The declared track list of a rule, read from the sheet (layout is not computed here).
  const tracks = (selector: string) => {
    const rule = [...sheet.cssRules].find((r): r is CSSStyleRule => r instanceof CSSStyleRule && r.selectorText === selector)!;
    const list = rule.style.getPropertyValue("grid-template-columns");
    const found: string[] = [];
    let depth = 0;
    let track = "";
    for (const ch of list.trim()) {
      if (ch === " " && depth === 0) {
        if (track) found.push(track);
        track = "";
        continue;
      }
      depth += ch === "(" ? 1 : ch === ")" ? -1 : 0;
      track += ch;
    }
    return [...found, track];
  };
  const contentSized = /^(max-content|min-content|auto|minmax\((max-content|min-content|auto),)/;

  it("never sizes the name column to its longest name, in either view", () => {
    expect(tracks(".rows")).toHaveLength(3);
    expect(tracks(".pane.extended .rows")).toHaveLength(7);
    for (const selector of [".rows", ".pane.extended .rows"]) expect(tracks(selector)[0]).not.toMatch(contentSized);
  });

  it("lets the three columns of the normal view share any pane width, however narrow", () => {
    const shares = tracks(".rows").map((track) => /^minmax\(min\(\d+px, (\d+)%\), /.exec(track.replace(/\s+/g, " ")));
    expect(shares.every(Boolean)).toBe(true);
    expect(shares.reduce((sum, share) => sum + Number(share![1]), 0)).toBeLessThanOrEqual(100);
  });

  it.each([
    ['<div class="row"><div class="name"><span class="name-text"></span></div></div>'],
    ['<div class="col-header"><div class="name"></div></div>'],
  ])("cuts the text of %s with an ellipsis on one line", (markup) => {
    const cut = (["overflow", "textOverflow", "whiteSpace"] as const).map((p) => styleOf(markup, p, "dark"));
    expect(cut).toEqual(["hidden", "ellipsis", "nowrap"]);
  });
});

// A rule left open swallows every rule after it without any error in the page: each rule of the
// sheet must close before the next begins, so the top level only ever holds whole rules.
describe("the sheet's structure", () => {
  it("closes every block it opens, and no rule starts inside another one", () => {
    const text = css.replace(/\/\*[\s\S]*?\*\//g, "");
    let depth = 0;
    const nested: string[] = [];
    for (const line of text.split("\n")) {
      const opensRule = /^[^\s@}][^{]*\{\s*$/.test(line);
      if (opensRule && depth > 0 && !nested.length) nested.push(line);
      for (const ch of line) depth += ch === "{" ? 1 : ch === "}" ? -1 : 0;
      expect(depth).toBeGreaterThanOrEqual(0);
    }
    expect(depth).toBe(0);
    expect(nested).toEqual([]);
  });
});

describe("batch rename in both themes", () => {
  // markup (the element under test is the innermost first child), property, dark, light
  const rules: [string, keyof CSSStyleDeclaration, string, string][] = [
    ['<div class="modal modal-rename2"></div>', "padding", "0px", "0px"],
    ['<div class="modal modal-rename2"></div>', "minWidth", "720px", "720px"],
    ['<div class="rn-row"><input></div>', "backgroundColor", "rgb(29, 29, 29)", "rgb(255, 255, 255)"],
    ['<div class="rn-row"><input></div>', "borderColor", "rgb(68, 68, 68)", "rgb(184, 184, 184)"],
    ['<div class="rn-row"><input type="number"></div>', "width", "64px", "64px"],
    ['<button class="rn-iconbtn"></button>', "backgroundColor", "rgb(42, 42, 42)", "rgb(232, 232, 232)"],
    ['<div class="rn-pv-row ok"><span class="rn-pv-arrow"></span></div>', "color", "rgb(76, 175, 80)", "rgb(31, 138, 76)"],
    ['<div class="rn-pv-row err"><span class="rn-pv-new"></span></div>', "color", "rgb(226, 106, 106)", "rgb(198, 40, 40)"],
    ['<div class="rn-pv-row noop"></div>', "opacity", "0.55", "0.55"],
    ['<div class="rn-buttons"><button class="primary" disabled></button></div>', "backgroundColor", "rgb(42, 74, 106)", "rgb(168, 196, 232)"],
    ['<div class="rename-error"></div>', "color", "rgb(243, 196, 196)", "rgb(139, 26, 26)"],
    ['<div class="rename-error"></div>', "backgroundColor", "rgb(74, 31, 31)", "rgb(252, 232, 232)"],
  ];

  it.each(rules)("%s %s: dark %s, light %s", (markup, property, dark, light) => {
    expect([styleOf(markup, property, "dark"), styleOf(markup, property, "light")]).toEqual([dark, light]);
  });

  // The light palette's variables, which the test's engine does not resolve: the rules name them.
  const lightRules: [string, string, string][] = [
    [".rn-presets", "background", "var(--bg-elev)"],
    [".rn-footer", "background", "var(--bg-elev)"],
    [".rn-preview", "background", "var(--bg-pane)"],
    [".rn-buttons button.primary", "background", "var(--accent)"],
    [".rn-pv-old", "color", "var(--text-dim)"],
  ];

  it.each(lightRules)("light %s has %s %s", (selector, property, value) => {
    const declared = [...sheet.cssRules]
      .filter((rule): rule is CSSStyleRule => rule instanceof CSSStyleRule)
      .filter((rule) => rule.selectorText.split(",").some((part) => part.trim() === `:root[data-theme="light"] ${selector}`))
      .map((rule) => rule.style.getPropertyValue(property));
    expect(declared).toContain(value);
  });

  it("draws the dark bars, preview and primary button in their own colours", () => {
    const dark = (markup: string, property: keyof CSSStyleDeclaration) => styleOf(markup, property, "dark");
    expect([
      dark('<div class="rn-presets"></div>', "backgroundColor"),
      dark('<div class="rn-footer"></div>', "backgroundColor"),
      dark('<div class="rn-preview"></div>', "backgroundColor"),
      dark('<div class="rn-buttons"><button class="primary"></button></div>', "backgroundColor"),
    ]).toEqual(["rgb(28, 28, 28)", "rgb(30, 30, 30)", "rgb(26, 26, 26)", "rgb(10, 132, 255)"]);
  });
});

describe("network dialogs in both themes", () => {
  // markup (the element under test is the innermost first child), property, dark, light
  const rules: [string, keyof CSSStyleDeclaration, string, string][] = [
    ['<div class="modal network-storage-modal"><input></div>', "backgroundColor", "rgb(30, 30, 30)", "rgb(255, 255, 255)"],
    ['<p class="network-storage-note"></p>', "color", "rgb(170, 170, 170)", "var(--text-dim)"],
    ['<div class="modal remote-modal"><input type="password"></div>', "borderColor", "rgb(85, 85, 85)", "rgb(184, 184, 184)"],
    ['<div class="modal"><p class="warning"></p></div>', "color", "rgb(255, 180, 84)", "rgb(161, 92, 0)"],
    ['<p class="remote-error"></p>', "color", "rgb(255, 180, 84)", "rgb(161, 92, 0)"],
    ['<ul class="fingerprint-list"></ul>', "backgroundColor", "rgb(30, 30, 30)", "rgb(246, 246, 246)"],
    ['<div class="object-profile-grid"></div>', "display", "grid", "grid"],
    ['<div class="object-profile-grid"><label class="wide"></label></div>', "gridColumn", "1 / -1", "1 / -1"],
    ['<small class="object-secret-status"></small>', "color", "rgb(111, 207, 115)", "rgb(46, 125, 50)"],
    ['<small class="object-secret-status missing"></small>', "color", "rgb(255, 180, 84)", "rgb(161, 92, 0)"],
    ['<label class="object-profile-toggle"></label>', "display", "flex", "flex"],
  ];

  it.each(rules)("%s %s: dark %s, light %s", (markup, property, dark, light) => {
    expect([styleOf(markup, property, "dark"), styleOf(markup, property, "light")]).toEqual([dark, light]);
  });
});
