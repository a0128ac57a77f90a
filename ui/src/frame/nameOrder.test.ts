// Name order through keys must be the collator's order, for any name the keys accept.
import { describe, expect, it } from "vitest";
import { nameSorter, sortsByKeys } from "./nameOrder";
import { entry } from "./storeFakeShell";

const options = { numeric: true, sensitivity: "base" } as const;

// Names that try the keys: case, leading zeros, long numbers, punctuation, spaces, accents, and
// characters the keys leave to the collator.
const allParts = ["a", "A", "b", "Z", "file", "File", "0", "00", "007", "1", "2", "10", "99", "100", "12345678901234567890123",
    " ", "-", "_", ".", ",", "(", ")", "[", "~", "'", "+", "#", "@", "&", "é", "Ä", "ß", "ö", "x", "9", "5", "é1",
    "`", "^", "|", "{", "$", "%", "!", "?", ":", ";", "=", "<", ">", "\\", "/", '"', "\t",
    "Ü", "über", "Ubung", "ñ", "Å", "ç", "e\u0301", "\u0301", "1\u0301", "ệ", "æ", "ø", "ı", "\u00a0", "中", "😀"];
// Only what the keys express, so that no name falls back to the collator.
const keyedParts = ["a", "A", "b", "file", "File", "0", "007", "1", "2", "10", " ", "-", ".", "é", "Ü", "x"];

function names(count: number, seed: number, parts = allParts): string[] {
  let s = seed;
  const random = () => ((s = (s * 1103515245 + 12345) & 0x7fffffff) / 0x7fffffff);
  const out: string[] = [];
  for (let i = 0; i < count; i++) {
    let name = "";
    const length = 1 + Math.floor(random() * 5);
    for (let j = 0; j < length; j++) name += parts[Math.floor(random() * parts.length)];
    out.push(name);
  }
  return out;
}

describe("nameSorter", () => {
  it.each([
    ["de", allParts],
    ["en", allParts],
    ["en-US", allParts],
    ["de-CH", allParts],
    ["de", keyedParts],
  ] as const)("sorts like the collator of %s, both ways, ties in listing order", (locale, parts) => {
    const collator = new Intl.Collator(locale, options);
    expect(sortsByKeys(collator)).toBe(true);
    const listing = names(4000, locale.length, [...parts]).map((n, i) => entry(`/d/${n}`, { size: i }));
    const sort = nameSorter(collator);
    const like = (list: typeof listing, dir: "asc" | "desc") =>
      list.slice().sort((a, b) => (dir === "asc" ? 1 : -1) * collator.compare(a.name, b.name));
    for (const dir of ["asc", "desc"] as const) {
      expect(sort(listing, dir)).toEqual(like(listing, dir));
      // Lists already in order, either way, as after a click on the column sorted by.
      for (const before of ["asc", "desc"] as const) {
        const sorted = like(listing, before);
        expect(sort(sorted, dir)).toEqual(like(sorted, dir));
      }
    }
  });

  it.each(["cs", "da", "sv", "en-US-u-va-posix", "de-u-co-phonebk"])("leaves the %s collator to sort alone", (locale) => {
    const collator = new Intl.Collator(locale, options);
    expect(sortsByKeys(collator)).toBe(false);
    const listing = ["ch", "h", "aa", "b", "Banana", "apple", "d"].map((n) => entry(`/d/${n}`));
    expect(nameSorter(collator)(listing, "asc").map((e) => e.name)).toEqual(listing.map((e) => e.name).sort(collator.compare));
  });
});
