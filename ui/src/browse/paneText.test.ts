// The texts the pane writes: sizes, times, signs, path segments, tab labels, the permission
// hint's match, and which rows a long list draws.
import { describe, expect, it, vi } from "vitest";
import { entry } from "../frame/storeFakeShell";
import { setLanguage } from "../i18n";
import { entryEmoji, formatEntrySize, formatEntryTime, kindText } from "./entryFormat";
import { isPermissionError } from "./paneError";
import { parentFolder, pathSegments, tabLabel } from "./pathText";
import { rowWindow } from "./virtualRows";

describe("formatEntrySize", () => {
  // size, folder, text
  const cases: [number, boolean, string][] = [
    [0, false, "0 B"],
    [1023, false, "1023 B"],
    [1024, false, "1.0 KB"],
    [1536, false, "1.5 KB"],
    [10 * 1024, false, "10 KB"],
    [12582912, false, "12 MB"],
    [5 * 1024 ** 3, false, "5.0 GB"],
    [3 * 1024 ** 5, false, "3072 TB"],
    [1536, true, "—"],
  ];
  it.each(cases)("%d bytes (folder %s) is %s", (size, isDir, text) => {
    expect(formatEntrySize(size, isDir)).toBe(text);
  });
});

describe("formatEntryTime", () => {
  it.each([
    ["UTC", 1_700_000_000, "2023-11-14 22:13"],
    ["Europe/Berlin", 1_700_000_000, "2023-11-14 23:13"],
    ["Europe/Berlin", 946_684_800 + 5 * 60, "2000-01-01 01:05"],
    ["UTC", 0, ""],
  ])("in %s, %d seconds read %s", (zone, seconds, text) => {
    vi.stubEnv("TZ", zone);
    try {
      expect(formatEntryTime(seconds)).toBe(text);
    } finally {
      vi.unstubAllEnvs();
    }
  });
});

describe("kindText", () => {
  // the listing's kind, German, English
  const cases: [string, string, string][] = [
    ["Textdokument", "Textdokument", "Text document"],
    ["Ordner", "Ordner", "Folder"],
    ["Programm", "Programm", "Application"],
    ["Datendatei", "Datendatei", "Data file"],
    ["XYZ-Datei", "XYZ-Datei", "XYZ file"],
    ["MASS-Datei", "MASS-Datei", "MASS file"],
    ["TAR.GZ-Datei-Datei", "TAR.GZ-Datei-Datei", "TAR.GZ-Datei file"],
    ["-Datei", "-Datei", "-Datei"],
    ["Symlink", "Symlink", "Symlink"],
    ["Something new", "Something new", "Something new"],
  ];
  it.each(cases)("%s reads %s in German and %s in English", (kind, german, english) => {
    const seen = (["de", "en"] as const).map((language) => {
      setLanguage(language);
      return kindText(kind);
    });
    expect(seen).toEqual([german, english]);
  });
});

describe("entryEmoji", () => {
  // name, fields, sign
  const cases: [string, { isDir?: boolean; isSymlink?: boolean }, string][] = [
    ["Mail.APP", { isDir: true }, "🟦"],
    ["photos.zip", { isDir: true }, "📁"],
    ["link.pdf", { isSymlink: true }, "🔗"],
    ["a.tar.GZ", {}, "📦"],
    ["report.pdf", {}, "📕"],
    ["letter.docx", {}, "📘"],
    ["table.csv", {}, "📗"],
    ["slides.odp", {}, "📙"],
    ["photo.HEIC", {}, "🖼️"],
    ["song.flac", {}, "🎵"],
    ["clip.webm", {}, "🎬"],
    ["disk.iso", {}, "💿"],
    ["notes.yml", {}, "📝"],
    ["pdf", {}, "📕"],
    ["archive.", {}, "📄"],
    ["binary", {}, "📄"],
  ];
  it.each(cases)("%s %o shows %s", (name, fields, sign) => {
    expect(entryEmoji(entry(`/x/${name}`, fields))).toBe(sign);
  });
});

describe("pathSegments", () => {
  const labels = (cwd: string, root?: string | null) => pathSegments(cwd, root).map((s) => `${s.label}=${s.path}`);
  // folder, root, segments
  const cases: [string, string | null | undefined, string[]][] = [
    ["", "/Volumes/Data", []],
    ["/", undefined, ["/=/"]],
    ["/Users/anna/", undefined, ["/=/", "Users=/Users", "anna=/Users/anna"]],
    ["//a//b", undefined, ["/=/", "a=/a", "b=/a/b"]],
    ["/Volumes/Data/a/b", "/Volumes/Data", ["Data=/Volumes/Data", "a=/Volumes/Data/a", "b=/Volumes/Data/a/b"]],
    ["/Volumes/Data", "/Volumes/Data/", ["Data=/Volumes/Data"]],
    ["/Volumes/DataX/a", "/Volumes/Data", ["/=/", "Volumes=/Volumes", "DataX=/Volumes/DataX", "a=/Volumes/DataX/a"]],
    ["/srv/x", "/", ["/=/", "srv=/srv", "x=/srv/x"]],
  ];
  it.each(cases)("%j under root %j", (cwd, root, expected) => {
    expect(labels(cwd, root)).toEqual(expected);
  });
});

describe("tabLabel and the parent folder", () => {
  it.each([
    ["", "/", null],
    ["/", "/", null],
    ["/Users/anna", "anna", "/Users"],
    ["/Users/anna/", "anna", "/Users/anna"],
    ["/Users", "Users", "/"],
  ])("%j is labelled %j, its parent %j", (cwd, label, parent) => {
    expect([tabLabel(cwd), parentFolder(cwd)]).toEqual([label, parent]);
  });
});

describe("the permission match", () => {
  it.each([
    ["/x: Permission denied (os error 13)", true],
    ["Operation not permitted", true],
    ["failed (os error 1)", true],
    ["failed (OS ERROR 13)", true],
    ["EACCES: /x", true],
    ["eperm", true],
    ["failed (os error 130)", false],
    ["failed (os error 10)", false],
    ["No such file or directory (os error 2)", false],
    ["EPERMANENT", false],
  ])("%j → %s", (text, permission) => {
    expect(isPermissionError(text)).toBe(permission);
  });
});

describe("rowWindow", () => {
  it("draws every row up to 500 entries and a window with spacers above", () => {
    expect(rowWindow(500, 5000, 600)).toEqual({ first: 0, last: 500, padTop: 0, padBottom: 0, virtual: false });
    expect(rowWindow(501, 0, 600)).toEqual({ first: 0, last: 48, padTop: 0, padBottom: 453 * 22, virtual: true });
  });

  it.each([
    // entries, offset, height, first, last
    [1000, 22 * 100, 600, 90, 138],
    [1000, 22 * 100 + 21, 660, 90, 140],
    [1000, 22 * 995, 600, 985, 1000],
    [100_000, 22 * 99_990, 220, 99_980, 100_000],
    [1000, 22 * 5000, 600, 990, 1000],
  ])("%d entries at offset %d in %d pixels: rows %d to %d", (count, top, height, first, last) => {
    const w = rowWindow(count, top, height);
    expect([w.first, w.last, w.padTop, w.padBottom]).toEqual([first, last, first * 22, (count - last) * 22]);
  });
});
