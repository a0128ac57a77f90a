import { describe, expect, it } from "vitest";
import {
  applyCaseMode,
  applyRenameOp,
  escapeRegExp,
  expandCounter,
  newAddOp,
  newCaseOp,
  newReplaceOp,
  newSetExtOp,
  splitRenameName,
  titleCase,
  zeroPad,
  type RenameOp,
} from "./renameOps";

const replace = (fields: Partial<ReturnType<typeof newReplaceOp>>): RenameOp => ({ ...newReplaceOp(), ...fields });
const add = (fields: Partial<ReturnType<typeof newAddOp>>): RenameOp => ({ ...newAddOp(), ...fields });

// What the whole name becomes under one operation.
function renamed(name: string, op: RenameOp, counter = 1): string {
  const { base, ext } = splitRenameName(name);
  const out = applyRenameOp(base, ext, op, counter);
  return out.error ?? out.base + out.ext;
}

describe("one operation", () => {
  // fact, name, operation, counter, result (or the error)
  const cases: [string, string, RenameOp, number, string][] = [
    ["replace on the full name ignores case", "Foto.JPG", replace({ find: "jpg", replace: "png" }), 1, "Foto.png"],
    ["replace on the base leaves the extension", "Foto.JPG", replace({ find: "jpg", replace: "png", scope: "base" }), 1, "Foto.JPG"],
    ["replace on the extension", "a.jpeg", replace({ find: "jpeg", replace: "jpg", scope: "ext" }), 1, "a.jpg"],
    ["case-sensitive replace misses", "Foto.JPG", replace({ find: "jpg", replace: "png", caseSensitive: true }), 1, "Foto.JPG"],
    ["every occurrence", "a-b-c", replace({ find: "-", replace: "_" }), 1, "a_b_c"],
    ["the first occurrence", "a-b-c", replace({ find: "-", replace: "_", mode: "first" }), 1, "a_b-c"],
    ["the last occurrence ignores case", "aXbxc", replace({ find: "X", replace: "_", mode: "last", scope: "base" }), 1, "aXb_c"],
    ["the last occurrence with case", "aXbxc", replace({ find: "X", replace: "_", mode: "last", caseSensitive: true }), 1, "a_bxc"],
    ["only at the start", "abab", replace({ find: "ab", replace: "X", mode: "start" }), 1, "Xab"],
    ["only at the end", "abab", replace({ find: "ab", replace: "X", mode: "end" }), 1, "abX"],
    ["at the start when it is not there", "xab", replace({ find: "ab", replace: "X", mode: "start" }), 1, "xab"],
    ["an empty find changes nothing", "abc", replace({ find: "", replace: "X" }), 1, "abc"],
    ["{n} in the replacement is the counter", "a.txt", replace({ find: "a", replace: "b{n}", scope: "base" }), 7, "b7.txt"],
    ["$& stays literal in literal mode", "a.txt", replace({ find: "a", replace: "[$&]", scope: "base" }), 1, "[$&].txt"],
    ["dots are literal in literal mode", "a.b.c", replace({ find: ".", replace: "_" }), 1, "a_b_c"],
    ["$1 expands in regex mode", "photo 12.jpg", replace({ find: "(\\d+)", replace: "n$1", regex: true, scope: "base" }), 1, "photo n12.jpg"],
    ["regex first match only unless all", "a1b2", replace({ find: "\\d", replace: "#", regex: true, mode: "first" }), 1, "a#b2"],
    ["regex every match", "a1b2", replace({ find: "\\d", replace: "#", regex: true }), 1, "a#b#"],
    ["regex ignores case unless told", "ABC", replace({ find: "b", replace: "x", regex: true }), 1, "AxC"],
    ["an invalid pattern is the row's error", "abc", replace({ find: "(", regex: true }), 1, "Regex: "],
    ["a prefix and the padded number before", "abc.jpg", add({ prefix: "IMG_{n}_", numberPos: "before", numberPad: 3 }), 1, "IMG_001_001abc.jpg"],
    ["the number follows the suffix", "abc.jpg", add({ suffix: "-x", numberPos: "after" }), 1, "abc-x01.jpg"],
    ["the number starts where told", "abc", add({ numberPos: "after", numberStart: 5, numberPad: 1 }), 3, "abc7"],
    ["a width shorter than the number cuts nothing", "a", add({ numberPos: "before", numberStart: 100, numberPad: 1 }), 1, "100a"],
    ["upper case with full mappings", "straße.txt", { ...newCaseOp(), caseMode: "upper" }, 1, "STRASSE.txt"],
    ["lower case on the full name", "ABC.TXT", { ...newCaseOp(), caseMode: "lower", scope: "full" }, 1, "abc.txt"],
    ["title case", "hello world_2.txt", { ...newCaseOp(), caseMode: "title" }, 1, "Hello World_2.txt"],
    ["a new extension without its dot", "a.png", { ...newSetExtOp(), ext: "jpg" }, 1, "a.jpg"],
    ["a new extension with its dot", "a.png", { ...newSetExtOp(), ext: ".jpg" }, 1, "a.jpg"],
    ["an empty extension removes it", "a.png", { ...newSetExtOp(), ext: "" }, 1, "a"],
    ["a blank extension removes it", "a.png", { ...newSetExtOp(), ext: "   " }, 1, "a"],
    [".bashrc has no extension", ".bashrc", { ...newSetExtOp(), ext: "jpg" }, 1, ".bashrc.jpg"],
    ["an operation of another kind changes nothing", "a.b", { kind: "other" } as unknown as RenameOp, 1, "a.b"],
  ];

  it.each(cases)("%s", (_fact, name, op, counter, expected) => {
    const result = renamed(name, op, counter);
    if (expected.startsWith("Regex: ")) expect(result.startsWith("Regex: ") && result.length > 7).toBe(true);
    else expect(result).toBe(expected);
  });

  it("keeps base and extension apart after a change to the full name", () => {
    expect(applyRenameOp("a", ".b", replace({ find: ".b", replace: ".tar.gz" }), 1)).toEqual({ base: "a.tar", ext: ".gz" });
  });
});

describe("utilities", () => {
  it("split a name at its last dot unless it starts or ends the name", () => {
    expect(["a.b.c", ".bashrc", "name.", "plain", ""].map(splitRenameName)).toEqual([
      { base: "a.b", ext: ".c" },
      { base: ".bashrc", ext: "" },
      { base: "name.", ext: "" },
      { base: "plain", ext: "" },
      { base: "", ext: "" },
    ]);
  });

  it("pad, expand, escape and change case", () => {
    expect([zeroPad(7, 3), zeroPad(1234, 2), zeroPad(5, -1)]).toEqual(["007", "1234", "5"]);
    expect(expandCounter("a{n}b{n}", 4, 2)).toBe("a04b04");
    expect(escapeRegExp("a.b*c+d?e^f$g{h}i(j)k|l[m]n\\o")).toBe("a\\.b\\*c\\+d\\?e\\^f\\$g\\{h\\}i\\(j\\)k\\|l\\[m\\]n\\\\o");
    expect([titleCase("o'neil"), titleCase("élan"), titleCase("already Up")]).toEqual(["O'Neil", "éLan", "Already Up"]);
    expect([applyCaseMode("Ab", "keep"), applyCaseMode("Ab", "weird"), applyCaseMode("Ab", "lower")]).toEqual(["Ab", "Ab", "ab"]);
  });
});
