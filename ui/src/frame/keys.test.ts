import { afterEach, describe, expect, it } from "vitest";
import { setLanguage } from "../i18n/language";
import { held, keyLabel, type Modifier } from "./keys";

describe("keyLabel", () => {
  // text, German, English
  const cases: [string, string, string][] = [
    ["⌘⇧R", "Strg+Umschalt+R", "Ctrl+Shift+R"],
    ["Get Info (⌘⌥I)", "Get Info (Strg+Alt+I)", "Get Info (Ctrl+Alt+I)"],
    ["⌃T", "Super+T", "Super+T"],
    ["F8 / ⇧F8 ohne Nachfrage", "F8 / Umschalt+F8 ohne Nachfrage", "F8 / Shift+F8 ohne Nachfrage"],
    ["Delete (⇧ no prompt)", "Delete (Umschalt no prompt)", "Delete (Shift no prompt)"],
    ["(⇧)", "(Umschalt)", "(Shift)"],
    ["⇧", "Umschalt", "Shift"],
    ["Hidden files (⌘.)", "Hidden files (Strg+.)", "Hidden files (Ctrl+.)"],
    ["⌘1…9", "Strg+1…9", "Ctrl+1…9"],
    ["F2 / ⌘R", "F2 / Strg+R", "F2 / Ctrl+R"],
    ["⌘↑", "Strg+↑", "Ctrl+↑"],
    ["Batch rename… (3) ⌘R", "Batch rename… (3) Strg+R", "Batch rename… (3) Ctrl+R"],
    ["F8 / ⌫", "F8 / ⌫", "F8 / ⌫"],
    ["↵", "↵", "↵"],
    ["Tab", "Tab", "Tab"],
    ["Mouse drag: copy (Alt = move)", "Mouse drag: copy (Alt = move)", "Mouse drag: copy (Alt = move)"],
  ];

  it.each(cases)("%s reads %s / %s", (text, german, english) => {
    expect(keyLabel(text, "de")).toBe(german);
    expect(keyLabel(text, "en")).toBe(english);
  });

  afterEach(() => setLanguage("en"));

  it("names keys in the page's language when none is given", () => {
    setLanguage("de");
    expect(keyLabel("⌘⇧R")).toBe("Strg+Umschalt+R");
    setLanguage("en");
    expect(keyLabel("⌘⇧R")).toBe("Ctrl+Shift+R");
  });
});

describe("held", () => {
  // ⌘ must be Ctrl here, and ⌃ a key of its own: mixing them up would make every shortcut dead.
  const cases: [KeyboardEventInit, Modifier[]][] = [
    [{ ctrlKey: true }, ["⌘"]],
    [{ metaKey: true }, ["⌃"]],
    [{ altKey: true }, ["⌥"]],
    [{ shiftKey: true }, ["⇧"]],
    [{ ctrlKey: true, altKey: true }, ["⌘", "⌥"]],
    [{}, []],
  ];

  it.each(cases)("%o holds %j", (init, expected) => {
    const event = new KeyboardEvent("keydown", { key: "r", ...init });
    const symbols: Modifier[] = ["⌘", "⌥", "⌃", "⇧"];
    expect(symbols.filter((symbol) => held(event, symbol))).toEqual(expected);
  });
});
