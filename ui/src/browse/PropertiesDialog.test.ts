// The properties dialog in jsdom over a fake shell, and the texts it formats (pinned time zone).
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loadStoreWithFakeShell, type FakeShell } from "../frame/storeFakeShell";
import type { FileProperties } from "./properties";

let shell: FakeShell;
let props: typeof import("./properties");
let i18n: typeof import("../i18n");
let dispose = () => {};

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
};
const dialog = () => document.querySelector<HTMLElement>(".modal-props");
const table = () =>
  [...dialog()!.querySelectorAll("tr")].map((r) => [r.querySelector("th")!.textContent, r.querySelector("td")!.textContent]);
const octal = () => dialog()!.querySelector<HTMLInputElement>(".props-octal")!;

function file(fields: Partial<FileProperties> = {}): FileProperties {
  return {
    path: "/home/u/notes.md",
    name: "notes.md",
    kind: "Textdokument",
    isDir: false,
    isSymlink: false,
    symlinkTarget: null,
    size: 1536,
    fileCount: 0,
    dirCount: 0,
    unreadable: 0,
    mtime: 1_700_000_000,
    btime: 0,
    atime: 1_700_000_000,
    owner: "u",
    group: "staff",
    uid: 501,
    gid: 20,
    mode: 0o100644,
    modeStr: "rw-r--r--",
    ...fields,
  };
}

beforeEach(async () => {
  vi.stubEnv("TZ", "UTC");
  ({ shell } = await loadStoreWithFakeShell());
  i18n = await import("../i18n");
  i18n.setLanguage("en");
  props = await import("./properties");
  const web = await import("solid-js/web");
  const { PropertiesDialog } = await import("./PropertiesDialog");
  document.body.innerHTML = "";
  dispose = web.render(() => web.createComponent(PropertiesDialog, {}), document.body);
});
afterEach(() => {
  dispose();
  vi.unstubAllEnvs();
});

describe("texts of the dialog", () => {
  it.each([
    [0, "—"],
    [1_700_000_000, "2023-11-14 22:13:20"],
    [946_684_800 + 65, "2000-01-01 00:01:05"],
  ])("formatPropsDate(%d) is %s", (seconds, text) => {
    expect(props.formatPropsDate(seconds)).toBe(text);
  });

  it.each([
    ["en", 512, "512 B"],
    ["en", 1536, "1.50 KB (1,536 B)"],
    ["de", 1536, "1.50 KB (1.536 B)"],
    ["en", 20 * 1024 + 512, "20.5 KB (20,992 B)"],
    ["en", 300 * 1024 * 1024, "300 MB (314,572,800 B)"],
  ] as const)("in %s, formatPropsSize(%d) is %s", (language, bytes, text) => {
    i18n.setLanguage(language);
    expect(props.formatPropsSize(bytes)).toBe(text);
  });

  it.each([
    [0o100644, "0644"],
    [0o40755, "0755"],
    [0o104755, "4755"],
    [0, "0000"],
  ])("formatOctalMode(%o) is %s", (mode, text) => {
    expect(props.formatOctalMode(mode)).toBe(text);
  });

  // Only one to four octal digits with blanks around them are a mode.
  it.each([
    ["755", 0o755],
    [" 0644 ", 0o644],
    ["7777", 0o7777],
    ["0", 0],
    ["8", null],
    ["9", null],
    ["0758", null],
    ["0o75", null],
    ["-0", null],
    ["+7", null],
    ["", null],
    ["   ", null],
    ["77777", null],
    ["7 5", null],
  ])("the field %j stands for %s", (text, mode) => {
    expect(props.parseOctalField(text)).toBe(mode);
  });
});

describe("properties dialog", () => {
  it("loads the path and shows its rows; closing fulfils the opening", async () => {
    shell.on("get_properties", () => file());
    let closed = false;
    void props.openProperties("/home/u/notes.md").then(() => (closed = true));
    await settle();
    expect(shell.callsOf("get_properties")).toEqual([{ path: "/home/u/notes.md" }]);
    expect(table()).toEqual([
      ["Name", "notes.md"],
      ["Path", "/home/u/notes.md"],
      ["Kind", "Text document"],
      ["Size", "1.50 KB (1,536 B)"],
      ["Created", "—"],
      ["Modified", "2023-11-14 22:13:20"],
      ["Accessed", "2023-11-14 22:13:20"],
      ["Owner", "u (501)"],
      ["Group", "staff (20)"],
      ["Permissions", "rw-r--r--  Apply"],
    ]);
    expect(octal().value).toBe("0644");
    expect(document.activeElement).toBe(dialog());
    dialog()!.querySelector<HTMLButtonElement>(".modal-actions button")!.click();
    await settle();
    expect([dialog(), closed]).toEqual([null, true]);
  });

  it("shows a link to a folder without counts, and warns of unreadable items", async () => {
    shell.on("get_properties", () =>
      file({ isDir: true, isSymlink: true, kind: "Symlink", symlinkTarget: "/data", size: null, fileCount: null, dirCount: null }),
    );
    void props.openProperties("/home/u/link");
    await settle();
    expect(table().slice(2, 6)).toEqual([
      ["Kind", "Symlink"],
      ["Symlink target", "/data"],
      ["Size", "—"],
      ["Contents", "—"],
    ]);
    shell.on("get_properties", () => file({ isDir: true, kind: "Ordner", size: 10, fileCount: 3, dirCount: 1, unreadable: 2 }));
    void props.openProperties("/home/u/folder");
    await settle();
    expect(table().slice(4, 6)).toEqual([
      ["Contents", "3 files, 1 folders"],
      ["", "2 entries unreadable – values are incomplete"],
    ]);
    expect(dialog()!.querySelector(".props-warning")).not.toBeNull();
  });

  it("shows a loading failure where the table would be", async () => {
    shell.on("get_properties", () => {
      throw "/gone: No such file or directory (os error 2)";
    });
    void props.openProperties("/gone");
    await settle();
    expect(dialog()!.querySelector(".props-loading")!.textContent).toBe("/gone: No such file or directory (os error 2)");
    expect(dialog()!.querySelector(".props-table")).toBeNull();
  });

  it("applies a valid octal field, reloads, and refuses an invalid one without a call", async () => {
    let mode = 0o100644;
    shell.on("get_properties", () => file({ mode, modeStr: mode === 0o100600 ? "rw-------" : "rw-r--r--" }));
    shell.on("set_permissions", (args) => {
      mode = 0o100000 | Number(args.mode);
      return null;
    });
    void props.openProperties("/home/u/notes.md");
    await settle();
    octal().value = "0600";
    octal().dispatchEvent(new InputEvent("input", { bubbles: true }));
    octal().dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true }));
    await settle();
    expect(shell.callsOf("set_permissions")).toEqual([{ path: "/home/u/notes.md", mode: 0o600 }]);
    expect(shell.callsOf("get_properties")).toHaveLength(2);
    expect([table()[9][1], octal().value]).toEqual(["rw-------  Apply", "0600"]);

    for (const text of ["0758", "8", "0o75"]) {
      octal().value = text;
      octal().dispatchEvent(new InputEvent("input", { bubbles: true }));
      dialog()!.querySelector<HTMLButtonElement>(".props-apply")!.click();
      await settle();
      expect(table().at(-1)).toEqual(["", "Invalid octal value (e.g. 0755)."]);
    }
    expect(shell.callsOf("set_permissions")).toHaveLength(1);
  });

  it("shows a refused change in the table and keeps the values", async () => {
    shell.on("get_properties", () => file());
    shell.on("set_permissions", () => {
      throw "/home/u/notes.md: Operation not permitted (os error 1)";
    });
    void props.openProperties("/home/u/notes.md");
    await settle();
    octal().value = "777";
    octal().dispatchEvent(new InputEvent("input", { bubbles: true }));
    dialog()!.querySelector<HTMLButtonElement>(".props-apply")!.click();
    await settle();
    expect(table().at(-1)).toEqual(["", "/home/u/notes.md: Operation not permitted (os error 1)"]);
    expect(table()[9][1]).toBe("rw-r--r--  Apply");
    expect(dialog()!.querySelector<HTMLButtonElement>(".props-apply")!.disabled).toBe(false);
  });

  it("keeps its keys from the window, closes on Escape and on the backdrop alone", async () => {
    shell.on("get_properties", () => file());
    const seen: string[] = [];
    const listener = (event: KeyboardEvent) => seen.push(event.key);
    window.addEventListener("keydown", listener);
    try {
      void props.openProperties("/home/u/notes.md");
      await settle();
      octal().dispatchEvent(new KeyboardEvent("keydown", { key: "x", bubbles: true }));
      dialog()!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
      await settle();
      expect([dialog(), seen]).toEqual([null, []]);
    } finally {
      window.removeEventListener("keydown", listener);
    }
    void props.openProperties("/home/u/notes.md");
    await settle();
    dialog()!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await settle();
    expect(dialog()).not.toBeNull();
    document.querySelector(".modal-backdrop")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await settle();
    expect(dialog()).toBeNull();
  });
});
