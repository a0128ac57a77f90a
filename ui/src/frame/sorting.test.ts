import { describe, expect, it, vi } from "vitest";
import { filterEntries, nameLocale, sortEntries } from "./sorting";
import { entry } from "./storeFakeShell";
import type { SortDir, SortKey } from "./storeTypes";

// Listing order matters: ties must keep it.
const listing = [
  entry("/d/zeta.txt", { size: 5, mtime: 300 }),
  entry("/d/Mail.app", { isDir: true, ext: "app" }),
  entry("/d/file10", { size: 5, mtime: 100 }),
  entry("/d/docs", { isDir: true, mtime: 50 }),
  entry("/d/File2", { size: 1, mtime: 200 }),
  entry("/d/Calc.app", { isDir: true, ext: "app", mtime: 10 }),
  entry("/d/Ärger", { isDir: true, mtime: 60 }),
  entry("/d/alpha", { size: 9, mtime: 100 }),
];

describe("sortEntries", () => {
  it.each<[SortKey, SortDir, string[]]>([
    ["name", "asc", ["Ärger", "docs", "Calc.app", "Mail.app", "alpha", "File2", "file10", "zeta.txt"]],
    ["name", "desc", ["docs", "Ärger", "Mail.app", "Calc.app", "zeta.txt", "file10", "File2", "alpha"]],
    // Folders all have size 0: listing order. Files of size 5 tie: listing order both ways.
    ["size", "asc", ["docs", "Ärger", "Mail.app", "Calc.app", "File2", "zeta.txt", "file10", "alpha"]],
    ["size", "desc", ["docs", "Ärger", "Mail.app", "Calc.app", "alpha", "zeta.txt", "file10", "File2"]],
    ["mtime", "asc", ["docs", "Ärger", "Mail.app", "Calc.app", "file10", "alpha", "File2", "zeta.txt"]],
    ["mtime", "desc", ["Ärger", "docs", "Calc.app", "Mail.app", "zeta.txt", "File2", "file10", "alpha"]],
  ])("by %s %s: folders, then bundles, then files; ties in listing order", (key, dir, expected) => {
    expect(sortEntries(listing, key, dir).map((e) => e.name)).toEqual(expected);
  });

  it("leaves the given list untouched", () => {
    const before = listing.map((e) => e.name);
    sortEntries(listing, "name", "desc");
    expect(listing.map((e) => e.name)).toEqual(before);
  });

  it("compares names as they are shown, so a byte that is not UTF-8 ties with a real U+FFFD", () => {
    // Raw, the collator puts the lone surrogate first; shown, both read "d\ufffd" and keep listing order.
    const marks = [entry("/d/d\ufffd"), entry("/d/da"), entry("/d/d\udce9"), entry("/d/x\udcff")];
    expect(sortEntries(marks, "name", "asc").map((e) => e.name)).toEqual(["da", "d\ufffd", "d\udce9", "x\udcff"]);
    expect(sortEntries(marks, "name", "desc").map((e) => e.name)).toEqual(["x\udcff", "d\ufffd", "d\udce9", "da"]);
  });

  it("treats a file ending in .app as a file", () => {
    const sorted = sortEntries([entry("/d/z"), entry("/d/x.app"), entry("/d/y", { isDir: true })], "name", "asc");
    expect(sorted.map((e) => e.name)).toEqual(["y", "x.app", "z"]);
  });
});

describe("filterEntries", () => {
  it.each([
    ["", 8],
    ["FILE", 2],
    ["ärg", 1],
    [".app", 2],
    ["nothing", 0],
  ])("%j keeps %i", (text, count) => {
    const kept = filterEntries(listing, text);
    expect(kept).toHaveLength(count);
    expect(kept).not.toBe(listing);
  });

  it("matches the shown name and keeps the entry itself", () => {
    const marks = [entry("/d/d\udce9"), entry("/d/d\ufffd"), entry("/d/dz")];
    expect(filterEntries(marks, "d\ufffd").map((e) => e.path)).toEqual(["/d/d\udce9", "/d/d\ufffd"]);
  });
});

describe("the locale names are compared in", () => {
  it.each([
    ["en-US-u-va-posix", "en-US"],
    ["en-US-u-co-phonebk-va-posix", "en-US-u-co-phonebk"],
    ["en-US-u-va-posix-kn", "en-US-u-kn"],
    ["de-DE", "de-DE"],
    ["en-US-posix", "en-US"],
  ])("%s becomes %s", (locale, expected) => {
    expect(nameLocale(locale)).toBe(expected);
  });

  it("puts apple before Banana when the page's default locale is the POSIX one", async () => {
    const Real = Intl.Collator;
    const posixDefault = function (locales?: string | string[], options?: Intl.CollatorOptions) {
      return new Real(locales ?? "en-US-u-va-posix", options);
    } as unknown as typeof Intl.Collator;
    vi.spyOn(Intl, "Collator").mockImplementation(posixDefault);
    try {
      vi.resetModules();
      const fresh = await import("./sorting");
      const names = ["Banana", "cherry", "apple", "file10", "file2"].map((n) => entry(`/d/${n}`));
      expect(fresh.sortEntries(names, "name", "asc").map((e) => e.name)).toEqual(["apple", "Banana", "cherry", "file2", "file10"]);
    } finally {
      vi.restoreAllMocks();
    }
  });
});
