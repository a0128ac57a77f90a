// Sorting by name in the collator's order at nearly the speed of a plain string sort.
//
// A collator compares two names in a fraction of a microsecond, but a sort of 100,000 names makes
// some 1.7 million comparisons: about half a second. So each name gets a key, whose plain order is
// the collator's order: every printable ASCII character is replaced by its rank in the collator's
// own order of those characters (equal ranks where it sees no difference, as between "a" and
// "A"), every run of digits by its value (numeric order: "file2" before "file10"), and accents
// of Latin letters, which the base sensitivity ignores, are dropped ("Ü" ranks as "U"). Names the
// keys cannot express (other scripts, "ß") are sorted by the collator and merged in.
//
// The keys hold only for a collator that tailors nothing in these letters: no contractions ("ch"
// in Czech, "aa" in Danish), no letters of their own ("ä" in Swedish) and no reordering. They are
// used for English and German without extensions, and only when probes confirm the numeric order
// they rely on; any other collator sorts alone.
import type { DirEntry, SortDir } from "./storeTypes";

type KeyOf = (name: string) => string | null;

const FIRST_PRINTABLE = 0x20;
const LAST_PRINTABLE = 0x7e;
const ZERO = 0x30;
const NINE = 0x39;
const RANK_BASE = 0x100; // key units above every digit's own code unit
const MAX_DIGITS = 40; // longer runs are left to the collator
const isDigit = (c: number) => c >= ZERO && c <= NINE;
const isMark = (c: number) => c >= 0x300 && c <= 0x36f; // combining accents: secondary differences only

function keysFor(collator: Intl.Collator): KeyOf | null {
  const { locale, numeric, sensitivity } = collator.resolvedOptions();
  if (!numeric || sensitivity !== "base" || !/^(?:en|de)(?:-[A-Z]{2})?$/.test(locale)) return null;

  // The collator's order of the printable characters, equal ones sharing a rank.
  const chars: string[] = [];
  for (let c = FIRST_PRINTABLE; c <= LAST_PRINTABLE; c++) chars.push(String.fromCharCode(c));
  chars.sort(collator.compare);
  const rank = new Map<string, number>();
  chars.forEach((ch, i) => rank.set(ch, i > 0 && collator.compare(chars[i - 1], ch) === 0 ? rank.get(chars[i - 1])! : i));

  // Numbers sort as one block where the digits stand, with nothing else inside that block.
  const digitRanks = "0123456789".split("").map((d) => rank.get(d)!);
  const inBlock = [...rank.values()].filter((r) => r >= digitRanks[0] && r <= digitRanks[9]);
  if (digitRanks.some((r, i) => i > 0 && r <= digitRanks[i - 1]) || inBlock.length !== 10) return null;
  const probes: [string, string, number][] = [
    ["a2", "a10", -1],
    ["a01", "a1", 0],
    ["a", "a0", -1],
    ["a9b", "a10", -1],
    ["A1", "a1", 0],
    ["Ü", "u", 0],
    ["é", "e", 0],
  ];
  if (probes.some(([x, y, sign]) => Math.sign(collator.compare(x, y)) !== sign)) return null;

  const unit: number[] = [];
  for (let c = FIRST_PRINTABLE; c <= LAST_PRINTABLE; c++) unit[c] = RANK_BASE + rank.get(String.fromCharCode(c))!;
  const numberLead = unit[ZERO];

  // A key is made from its code units in one piece: appended one unit at a time it would be a
  // chain of pieces that the sort's first comparison has to copy together, which in the page's
  // engine costs as much again as the sort itself.
  const units: number[] = [];
  const keyOfAscii = (name: string): string | null => {
    units.length = 0;
    let i = 0;
    while (i < name.length) {
      const c = name.charCodeAt(i);
      if (isDigit(c)) {
        let end = i;
        while (end < name.length && isDigit(name.charCodeAt(end))) end++;
        let start = i;
        while (start < end && name.charCodeAt(start) === ZERO) start++; // leading zeros count for nothing
        if (end - start > MAX_DIGITS) return null;
        // Longer numbers are larger; equally long ones compare digit by digit.
        units.push(numberLead, RANK_BASE + end - start);
        for (let d = start; d < end; d++) units.push(name.charCodeAt(d));
        i = end;
      } else if (c >= FIRST_PRINTABLE && c <= LAST_PRINTABLE) {
        units.push(unit[c]);
        i++;
      } else {
        return null;
      }
    }
    return String.fromCharCode.apply(null, units);
  };

  return (name) => {
    for (let i = 0; i < name.length; i++) {
      const c = name.charCodeAt(i);
      if (c < FIRST_PRINTABLE || c > LAST_PRINTABLE) {
        const plain = withoutAccents(name);
        return plain === null ? null : keyOfAscii(plain);
      }
    }
    return keyOfAscii(name);
  };
}

// The name with the accents of its letters dropped; null when an accent stands on no letter (at
// the start, or on a digit, where it would split a number for the collator but not here). Other
// characters outside ASCII stay and make the name unkeyable.
function withoutAccents(name: string): string | null {
  const decomposed = name.normalize("NFD");
  let plain = "";
  let base = -1; // the last character that is not an accent
  for (let i = 0; i < decomposed.length; i++) {
    const c = decomposed.charCodeAt(i);
    if (!isMark(c)) {
      plain += decomposed[i];
      base = c;
    } else if (base < 0 || isDigit(base)) {
      return null;
    }
  }
  return plain;
}

// A keyed name: its key, a separator below every key unit, and its position in two code units, so
// that a plain sort puts equal keys in listing order.
const SEPARATOR = "\u0000";
function withPosition(key: string, position: number): string {
  return key + SEPARATOR + String.fromCharCode(position >>> 16, position & 0xffff);
}
function positionOf(keyed: string): number {
  return keyed.charCodeAt(keyed.length - 2) * 0x10000 + keyed.charCodeAt(keyed.length - 1);
}

interface Placed {
  entry: DirEntry;
  position: number;
}

/**
 * A stable sort by the names as `text` gives them (default: the name itself), in the collator's
 * order; "desc" reverses it, ties keep their order.
 */
export function nameSorter(
  collator: Intl.Collator,
  text: (entry: DirEntry) => string = (entry) => entry.name,
): (entries: readonly DirEntry[], dir: SortDir) => DirEntry[] {
  const keyOf = keysFor(collator);
  // Entries are records that never change: a re-sort of the same listing reuses their keys.
  const keys = new WeakMap<DirEntry, string | null>();
  const cachedKey = (entry: DirEntry) => {
    let key = keys.get(entry);
    if (key === undefined) keys.set(entry, (key = keyOf ? keyOf(text(entry)) : null));
    return key;
  };
  return (entries, dir) => {
    // Built ascending, with ties in the order they must have after the final reversal for "desc".
    const desc = dir === "desc";
    const last = entries.length - 1;
    const tie = (a: Placed, b: Placed) => (desc ? b.position - a.position : a.position - b.position);
    const compare = (a: Placed, b: Placed) => collator.compare(text(a.entry), text(b.entry)) || tie(a, b);
    const placed = (keyed: string): Placed => {
      const position = desc ? last - positionOf(keyed) : positionOf(keyed);
      return { entry: entries[position], position };
    };

    const keys = entries.map(cachedKey);
    const ready = keys.includes(null) ? null : presorted(entries, keys as string[], desc);
    if (ready) return ready;

    const keyed: string[] = [];
    const rest: Placed[] = [];
    entries.forEach((entry, position) => {
      const key = keys[position];
      if (key === null) rest.push({ entry, position });
      else keyed.push(withPosition(key, desc ? last - position : position));
    });
    keyed.sort();

    let sorted: DirEntry[];
    if (rest.length === 0) {
      sorted = keyed.map((k) => entries[desc ? last - positionOf(k) : positionOf(k)]);
    } else {
      rest.sort(compare);
      sorted = new Array(entries.length);
      let k = 0;
      let r = 0;
      let next = keyed.length > 0 ? placed(keyed[0]) : undefined;
      for (let out = 0; out < entries.length; out++) {
        if (next !== undefined && (r === rest.length || compare(next, rest[r]) <= 0)) {
          sorted[out] = next.entry;
          next = ++k < keyed.length ? placed(keyed[k]) : undefined;
        } else {
          sorted[out] = rest[r++].entry;
        }
      }
    }
    return desc ? sorted.reverse() : sorted;
  };
}

// A list already in order one way or the other (a click on the column sorted by) needs no sort:
// a copy, or the reversal with equal names put back in their order. Null for any other list.
function presorted(entries: readonly DirEntry[], keys: string[], desc: boolean): DirEntry[] | null {
  let rising = true;
  let falling = true;
  for (let i = 1; i < keys.length && (rising || falling); i++) {
    if (keys[i - 1] < keys[i]) falling = false;
    else if (keys[i - 1] > keys[i]) rising = false;
  }
  if (desc ? falling : rising) return entries.slice();
  if (!(desc ? rising : falling)) return null;
  const reversed: DirEntry[] = [];
  for (let end = entries.length; end > 0; ) {
    let start = end - 1;
    while (start > 0 && keys[start - 1] === keys[end - 1]) start--;
    for (let i = start; i < end; i++) reversed.push(entries[i]);
    end = start;
  }
  return reversed;
}

/** True when names are sorted through keys (for tests). */
export function sortsByKeys(collator: Intl.Collator): boolean {
  return keysFor(collator) !== null;
}
