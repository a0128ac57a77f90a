// How a listed entry's size, time and kind are written in the pane's cells.
import type { DirEntry } from "../frame/storeTypes";
import { translate, type TextKey } from "../i18n";

const units = ["KB", "MB", "GB", "TB"];

/** A size of 1024 bytes or more divided by 1024 until it is below 1024 or its unit is TB. */
export function scaledSize(size: number): { value: number; unit: string } {
  let value = size / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return { value, unit: units[unit] };
}

/** "—" for a folder; "512 B"; else KB … TB with one decimal below 10 ("1.5 KB", "12 MB"). */
export function formatEntrySize(size: number, isDir: boolean): string {
  if (isDir) return "—";
  if (size < 1024) return `${size} B`;
  const { value, unit } = scaledSize(size);
  return `${value < 10 ? value.toFixed(1) : Math.round(value)} ${unit}`;
}

const two = (n: number) => String(n).padStart(2, "0");

/** Local "YYYY-MM-DD HH:MM" of a time in seconds since the epoch; empty for 0. */
export function formatEntryTime(seconds: number): string {
  if (!seconds) return "";
  const d = new Date(seconds * 1000);
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

// Extension → sign, in the order of the table they come from; the first match wins.
const signs: [string[], string][] = [
  [["zip", "7z", "rar", "tar", "gz", "bz2", "xz"], "📦"],
  [["pdf"], "📕"],
  [["doc", "docx", "odt", "rtf"], "📘"],
  [["xls", "xlsx", "ods", "csv"], "📗"],
  [["ppt", "pptx", "odp"], "📙"],
  [["jpg", "jpeg", "png", "gif", "webp", "heic", "tiff", "svg"], "🖼️"],
  [["mp3", "m4a", "aac", "wav", "flac", "ogg"], "🎵"],
  [["mp4", "mov", "mkv", "avi", "webm"], "🎬"],
  [["dmg", "iso"], "💿"],
  [["txt", "md", "json", "xml", "yaml", "yml", "log"], "📝"],
];
const signOf = new Map(signs.flatMap(([exts, sign]) => exts.map((ext) => [ext, sign] as const)));

/** True for a folder whose name ends in ".app" (an application bundle), in any case. */
export function isAppBundle(entry: Pick<DirEntry, "name" | "isDir">): boolean {
  return entry.isDir && entry.name.toLowerCase().endsWith(".app");
}

/** The sign shown until (or instead of) the entry's icon. */
export function entryEmoji(entry: Pick<DirEntry, "name" | "isDir" | "isSymlink">): string {
  if (isAppBundle(entry)) return "🟦";
  if (entry.isDir) return "📁";
  if (entry.isSymlink) return "🔗";
  // A name without a dot is its own extension.
  const ext = entry.name.slice(entry.name.lastIndexOf(".") + 1).toLowerCase();
  return signOf.get(ext) ?? "📄";
}

// The listing names an entry's kind in German; these are its words, each with its key.
const kindKeys = new Map<string, TextKey>([
  ["Symlink", "kind.symlink"],
  ["Programm", "kind.app"],
  ["Ordner", "kind.folder"],
  ["Datei", "kind.file"],
  ["Quellcode", "kind.source"],
  ["Textdokument", "kind.text"],
  ["PDF-Dokument", "kind.pdf"],
  ["Bild", "kind.image"],
  ["Audio", "kind.audio"],
  ["Video", "kind.video"],
  ["Archiv", "kind.archive"],
  ["HTML-Dokument", "kind.html"],
  ["Datendatei", "kind.data"],
]);

/**
 * The listing's kind in the page's language ("Textdokument" is "Text document" in English,
 * "XYZ-Datei" is "XYZ file"); a text the listing does not use is shown as it came.
 */
export function kindText(kind: string): string {
  const key = kindKeys.get(kind);
  if (key) return translate(key);
  const other = /^(.+)-Datei$/s.exec(kind);
  return other ? translate("kind.other", { ext: other[1] }) : kind;
}
