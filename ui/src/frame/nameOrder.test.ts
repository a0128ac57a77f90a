// Name order through keys must be the collator's order, for any name the keys accept.
import { describe, expect, it } from "vitest";
import { nameSorter, sortsByKeys } from "./nameOrder";
import { entry } from "./storeFakeShell";

const options = { numeric: true, sensitivity: "base" } as const;

// Names that try the keys: case, leading zeros, long numbers, punctuation, spaces, non-ASCII.
function names(count: number, seed: number): string[] {
  const parts = ["a", "A", "b", "Z", "file", "File", "0", "00", "007", "1", "2", "10", "99", "100", "12345678901234567890123",
    " ", "-", "_", ".", ",", "(", ")", "[", "~", "'", "+", "#", "@", "&", "é", "Ä", "ß", "ö", "x", "9", "5", "é1",
    "`", "^", "|", "{", "$", "%", "!", "?", ":", ";", "=", "<", ">", "\\", "/", '"', "\t",
    "Ü", "über", "Ubung", "ñ", "Å", "ç", "e\u0301", "\u0301", "1\u0301", "ệ", "æ", "ø", "ı", "\u00a0", "中", "😀"];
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
  it.each(["de", "en", "en-US", "de-CH"])("sorts like the collator of %s, both ways, ties in listing order", (locale) => {
    const collator = new Intl.Collator(locale, options);
    expect(sortsByKeys(collator)).toBe(true);
    const listing = names(4000, locale.length).map((n, i) => entry(`/d/${n}`, { size: i }));
    const sort = nameSorter(collator);
    for (const dir of ["asc", "desc"] as const) {
      const sign = dir === "asc" ? 1 : -1;
      const expected = listing.slice().sort((a, b) => sign * collator.compare(a.name, b.name));
      expect(sort(listing, dir)).toEqual(expected);
    }
  });

  it.each(["cs", "da", "sv", "en-US-u-va-posix", "de-u-co-phonebk"])("leaves the %s collator to sort alone", (locale) => {
    const collator = new Intl.Collator(locale, options);
    expect(sortsByKeys(collator)).toBe(false);
    const listing = ["ch", "h", "aa", "b", "Banana", "apple", "d"].map((n) => entry(`/d/${n}`));
    expect(nameSorter(collator)(listing, "asc").map((e) => e.name)).toEqual(listing.map((e) => e.name).sort(collator.compare));
  });
});
