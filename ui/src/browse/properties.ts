// The properties dialog's open state and the texts it formats.
import { createSignal } from "solid-js";
import { dateLocale } from "../i18n";
import { scaledSize } from "./entryFormat";

/** What `get_properties` answers. */
export interface FileProperties {
  path: string;
  name: string;
  kind: string;
  isDir: boolean;
  isSymlink: boolean;
  symlinkTarget: string | null;
  size: number | null;
  fileCount: number | null;
  dirCount: number | null;
  unreadable: number;
  mtime: number;
  btime: number;
  atime: number;
  owner: string;
  group: string;
  uid: number;
  gid: number;
  mode: number;
  modeStr: string;
}

const [propsPath, setPropsPath] = createSignal<string | null>(null);
export { propsPath };
let fulfilOpen: (() => void) | null = null;

/** Opens the dialog for the path; fulfilled when it closes (not when another opening replaces it). */
export function openProperties(path: string): Promise<void> {
  setPropsPath(path);
  return new Promise((resolve) => {
    fulfilOpen = resolve;
  });
}

/** Closes the dialog and fulfils the promise of the last opening. */
export function closeProperties(): void {
  setPropsPath(null);
  const fulfil = fulfilOpen;
  fulfilOpen = null;
  fulfil?.();
}

const two = (n: number) => String(n).padStart(2, "0");

/** Local "YYYY-MM-DD HH:MM:SS"; "—" for 0 or none. */
export function formatPropsDate(seconds: number | null | undefined): string {
  if (!seconds) return "—";
  const d = new Date(seconds * 1000);
  return (
    `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ` +
    `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`
  );
}

/** "512 B"; else "1.50 KB (1,536 B)": two decimals below 10, one below 100, none above. */
export function formatPropsSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  const { value, unit } = scaledSize(bytes);
  const shown = value < 10 ? value.toFixed(2) : value < 100 ? value.toFixed(1) : value.toFixed(0);
  return `${shown} ${unit} (${bytes.toLocaleString(dateLocale())} B)`;
}

/** The permission, set-id and sticky bits in octal, four digits ("0755"). */
export function formatOctalMode(mode: number): string {
  return (mode & 0o7777).toString(8).padStart(4, "0");
}

/**
 * The mode the octal field stands for: one to four digits 0–7 with blanks around them; none for
 * anything else. Reading only a leading run of digits would turn "0758" into 075, which takes
 * every right from the owner.
 */
export function parseOctalField(text: string): number | null {
  const match = /^\s*([0-7]{1,4})\s*$/.exec(text);
  return match ? parseInt(match[1], 8) : null;
}
