// Every key the page's source hands to `translate` must stand in the tables: a typo would show the
// bare key to the user. Keys kept in data (menus, key lists) are found by their family prefix.
import { describe, expect, it } from "vitest";
import { en } from "./en";

const sources = import.meta.glob(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}", "!./de.ts", "!./en.ts"], {
  query: "?raw",
  import: "default",
  eager: true,
}) as Record<string, string>;

const keys = Object.keys(en);
const families = [...new Set(keys.map((key) => key.slice(0, key.indexOf("."))))];
const keyLiteral = new RegExp(`(["'\`])((?:${families.join("|")})(?:\\.[A-Za-z0-9_]+)+)\\1`, "g");

interface Use {
  key: string;
  prefix: boolean; // a template literal: only its fixed start is known
}

function usedKeys(source: string): Use[] {
  const uses: Use[] = [];
  for (const m of source.matchAll(/\btranslate\(\s*(["'])((?:(?!\1)[^\\\n])*)\1/g)) uses.push({ key: m[2], prefix: false });
  for (const m of source.matchAll(/\btranslate\(\s*`([^`$]*)\$\{/g)) uses.push({ key: m[1], prefix: true });
  for (const m of source.matchAll(keyLiteral)) uses.push({ key: m[2], prefix: false });
  return uses;
}

function known(use: Use): boolean {
  return use.prefix ? keys.some((key) => key.startsWith(use.key)) : Object.hasOwn(en, use.key);
}

describe("keys used by the page", () => {
  // source, keys found (a trailing * marks a template prefix)
  const cases: [string, string[]][] = [
    [`translate("pane.ctx.trashN", { count })`, ["pane.ctx.trashN"]],
    [`translate( 'common.ok' )`, ["common.ok"]],
    ["translate(`nfs.version.${value}`)", ["nfs.version.*"]],
    [`const items = [{ keys: "F1", label: "hb.help" }];`, ["hb.help"]],
    [`if (text.startsWith("err.")) return; const cls = "sync-option"; storage("tandemix:lang:v1");`, []],
  ];

  it.each(cases)("are found in %s", (source, expected) => {
    const found = [...new Set(usedKeys(source).map((use) => (use.prefix ? `${use.key}*` : use.key)))];
    expect(found).toEqual(expected);
  });

  it("stand in the tables", () => {
    expect(Object.keys(sources).length).toBeGreaterThan(3);
    const unknown = Object.entries(sources).flatMap(([file, source]) =>
      usedKeys(source)
        .filter((use) => !known(use))
        .map((use) => `${file}: ${use.key}`),
    );
    expect([...new Set(unknown)]).toEqual([]);
  });
});
