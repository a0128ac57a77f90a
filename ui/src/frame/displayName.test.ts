import { describe, expect, it } from "vitest";
import { displayName } from "./displayName";

describe("displayName", () => {
  it.each([
    ["plain", "report 2.txt", "report 2.txt"],
    ["a byte that is not UTF-8", "d\udce9", "d\ufffd"],
    ["one mark per byte", "x\udcff\udcfe.txt", "x\ufffd\ufffd.txt"],
    ["a real U+FFFD stays", "d\ufffd", "d\ufffd"],
    ["a pair whose low half lies in the escape range stays", "\ud83c\udc80 tile", "\ud83c\udc80 tile"],
    ["an emoji stays", "😀/Übersicht", "😀/Übersicht"],
    ["a path", "/tmp/r/d\udce9/a", "/tmp/r/d\ufffd/a"],
  ])("%s", (_fact, name, shown) => {
    expect(displayName(name)).toBe(shown);
  });

  it("never changes the name it is given", () => {
    const name = "d\udce9";
    displayName(name);
    expect(name.length).toBe(2);
    expect(name.charCodeAt(1)).toBe(0xdce9);
  });
});
