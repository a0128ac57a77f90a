// Every view of the composed page, drawn in one language, shows no text that the tables give
// differently in the other: a view that left a text out of the tables, or looked it up in the
// wrong place, would show the other language's words.
import { afterEach, describe, expect, it, vi } from "vitest";
import { keyLabel } from "./frame/keys";
import { FakeEvents } from "./frame/frameFakeEvents";
import { newObjectStorageProfile } from "./drives/profileStores";
import { entry, loadStoreWithFakeShell, type FakeShell, type Store } from "./frame/storeFakeShell";
import { de } from "./i18n/de";
import { en } from "./i18n/en";

type Language = "de" | "en";

interface Page {
  shell: FakeShell;
  store: Store;
  flows: Awaited<ReturnType<typeof loadFlows>>;
  theme: typeof import("./frame/theme");
}

class NoResizeObserver {
  observe() {}
  disconnect() {}
}

const home = "/home/u";
const docs = `${home}/docs`;
const volumes = `${home}/.local/share/Tandemix/Remote/Volumes`;

// What the program answers: a home folder whose entries have each kind the listing names, a
// drive, saved profiles of every kind, and plain answers to everything a view asks.
function answer(shell: FakeShell): void {
  const kinds: [string, string][] = [
    ["notes.txt", "Textdokument"],
    ["main.c", "Quellcode"],
    ["report.pdf", "PDF-Dokument"],
    ["photo.png", "Bild"],
    ["song.mp3", "Audio"],
    ["clip.mp4", "Video"],
    ["bundle.zip", "Archiv"],
    ["page.html", "HTML-Dokument"],
    ["table.csv", "Datendatei"],
    ["drawing.xyz", "XYZ-Datei"],
    ["README", "Datei"],
    ["shortcut", "Symlink"],
  ];
  shell.folders.set(home, [
    entry(docs, { isDir: true, kind: "Ordner" }),
    entry(`${home}/Tool.app`, { isDir: true, kind: "Programm", ext: "app" }),
    ...kinds.map(([name, kind]) => entry(`${home}/${name}`, { kind, size: 2048, mtime: 1_700_000_000, isSymlink: kind === "Symlink" })),
  ]);
  shell.folder(docs, ["letter.txt"]);
  const plain: Record<string, unknown> = {
    cleanup_expired_undo: null,
    set_dock_badge: null,
    set_menu_language: null,
    load_favorites: [home, docs],
    import_portavia_object_storage_profiles: [],
    list_network_bookmarks: [{ url: "smb://nas/share", mountPath: "/gvfs/share", connected: true }],
    remote_mounts: [{ path: `${volumes}/Server`, homePath: null, label: "Server", descriptor: "sftp://ann@h:22" }],
    rdp_profiles: [{ name: "Office", host: "office.example", user: "ann" }],
    list_volumes: [
      { name: "Data", path: "/media/u/Data", kind: "external" },
      { name: "share", path: "/gvfs/share", kind: "network" },
    ],
    get_properties: {
      path: `${home}/notes.txt`, name: "notes.txt", kind: "Textdokument", isDir: false, isSymlink: false, symlinkTarget: null,
      size: 2048, fileCount: null, dirCount: null, unreadable: 0, mtime: 1_700_000_000, btime: 1_700_000_000,
      atime: 1_700_000_000, owner: "u", group: "u", uid: 1000, gid: 1000, mode: 0o100644, modeStr: "rw-r--r--",
    },
    read_text_preview: "hello",
    app_version: "1.0.0",
    has_object_storage_secret: true,
    sync_preview: [],
    list_open_with_apps: [],
  };
  for (const [name, value] of Object.entries(plain)) shell.on(name, () => structuredClone(value));
  shell.on("read_file_icon", () => {
    throw "no icon here";
  });
}

function storeProfiles(): void {
  const put = (key: string, list: unknown[]) => localStorage.setItem(`tandemix:${key}:v1`, JSON.stringify(list));
  put("sync-profiles", [{ id: "sync-1-abcdefg", name: "Photos", src: home, dst: `${volumes}/Gone/photos`, deleteExtra: false, ignorePatterns: "", mode: "oneWay", verifyChecksums: false, maxFileSizeMb: 0 }]);
  put("remote-profiles", [{ id: "sftp://ann@h:22", protocol: "sftp", host: "h", port: 22, username: "ann", path: "", label: "Server" }]);
  put("nfs-profiles", [{ id: "nfs://nas/export", host: "nas", path: "/export", version: "auto", security: "auto", realm: "", transport: "auto", noLocks: false, label: "", allowInsecure: false }]);
  put("object-storage-profiles", [{ id: "object-1", name: "Bucket", protocol: "s3", endpoint: "https://s3.example.com", accessKey: "AK", region: "eu", container: "bucket" }]);
}

let dispose: (() => void) | undefined;

async function loadPage(language: Language): Promise<Page> {
  vi.resetModules();
  localStorage.clear();
  document.body.innerHTML = "";
  storeProfiles();
  const { shell, store } = await loadStoreWithFakeShell();
  (globalThis as { ResizeObserver?: unknown }).ResizeObserver = NoResizeObserver;
  answer(shell);
  const log: string[] = [];
  const events = new FakeEvents(log);
  const transport = await import("./frame/shell");
  // A command no view here needs an answer to answers nothing, as a command that has nothing to say.
  transport.setShellForTests({
    invoke: async (name, args) => {
      log.push(name);
      try {
        return await shell.invoke(name, args);
      } catch (error) {
        if (String(error).startsWith("no fake answer")) return null;
        throw error;
      }
    },
    listen: events.listen,
    // The updater offers a newer version; the window's own operations answer nothing.
    shell: async (family, op) => (family === "updater" && op === "check" ? { version: "1.1.0", currentVersion: "1.0.0" } : null),
  });
  const i18n = await import("./i18n");
  i18n.setLanguage(language);
  const flows = await loadFlows();
  const theme = await import("./frame/theme");
  const web = await import("solid-js/web");
  const { AppShell } = await import("./frame/AppShell");
  const root = document.createElement("div");
  document.body.appendChild(root);
  dispose = web.render(() => web.createComponent(AppShell, {}), root);
  await vi.waitFor(() => expect(log).toContain("set_menu_language"));
  await settle();
  return { shell, store, flows, theme };
}

// The flows the cases start, from the modules the page has just loaded.
async function loadFlows() {
  return {
    ...(await import("./jobs/conflictQuestion")),
    ...(await import("./browse/properties")),
    ...(await import("./browse/search")),
    ...(await import("./browse/batchRename")),
    ...(await import("./jobs/syncFlows")),
    ...(await import("./browse/fileFlows")),
    ...(await import("./browse/deleteFlow")),
    ...(await import("./frame/info/infoState")),
    ...(await import("./frame/update")),
    ...(await import("./drives/connect/connectToServer")),
    ...(await import("./drives/connect/protocolChooser")),
    ...(await import("./drives/nfs/nfsDialogState")),
    ...(await import("./drives/remote/remoteDialogState")),
    ...(await import("./drives/objectStorage/objectStorageDialogState")),
    ...(await import("./jobs/syncProfileFlows")),
  };
}

async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}

function rightClick(element: Element | null, view: string): void {
  if (!element) throw new Error(`${view}: nothing to click`);
  element.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, button: 2, clientX: 30, clientY: 40 }));
}

const row = (name: string) =>
  [...document.querySelectorAll(".pane[data-pane='left'] .row")].find((r) => r.querySelector(".name")?.lastChild?.textContent === name) ?? null;

// Each view and how the user opens it; every view is closed again before the next opens.
const views: [string, (page: Page) => unknown][] = [
  ["the window", () => {}],
  ["the window in merge mode and the light theme", ({ store, theme }) => {
    store.setAppStore("syncMode", "merge");
    theme.setTheme("light");
  }],
  ["the extended view with its kinds, hidden files, preview and dark theme", ({ store, theme }) => {
    theme.setTheme("dark");
    store.setAppStore("extendedView", true);
    store.setAppStore("showHidden", true);
    store.setAppStore("previewVisible", true);
  }],
  ["the row menu", () => rightClick(row("notes.txt"), "the row menu")],
  ["the menu of an empty place", () => rightClick(document.querySelector(".pane[data-pane='left'] .table-scroll"), "the empty menu")],
  ["a favourite's menu", () => rightClick(document.querySelector(".sb-item"), "a favourite's menu")],
  ["the conflict question", ({ flows }) => void flows.askConflict(2, ["notes.txt", "photo.png"])],
  ["the properties", ({ flows }) => void flows.openProperties(`${home}/notes.txt`)],
  ["the search", ({ flows }) => void flows.openSearch()],
  ["batch rename", ({ store, flows }) => {
    store.selectOnly("left", 3);
    void flows.openBatchRename();
  }],
  ["the sync dialog", async ({ store, flows }) => {
    store.setAppStore("syncMode", "merge");
    await store.navigateTo("right", docs);
    void flows.syncTowards("right");
  }],
  ["the new-folder prompt", ({ flows }) => void flows.createFolderPrompt()],
  ["the new-file prompt", ({ flows }) => void flows.createFilePrompt()],
  ["the trash question", ({ store, flows }) => {
    store.selectOnly("left", 3);
    void flows.deleteSelection(false);
  }],
  ["the about box", ({ flows }) => void flows.openAbout()],
  ["the help", ({ flows }) => void flows.openHelp()],
  ["the licence", ({ flows }) => void flows.openLicense()],
  ["the update offer", ({ flows }) => void flows.checkForUpdates(true)],
  ["connect to server", ({ flows }) => void flows.connectToServer()],
  ["the protocol chooser on S3", async ({ flows }) => {
    void flows.openNetworkProtocolChooser();
    await settle();
    const select = document.querySelector<HTMLSelectElement>(".network-storage-modal select")!;
    select.value = "s3";
    select.dispatchEvent(new Event("change", { bubbles: true }));
  }],
  ["the NFS dialog with Kerberos", ({ flows }) => void flows.openNfsDialog({ host: "nas", path: "/export", security: "krb5" })],
  ["the SFTP dialog", ({ flows }) => void flows.openRemoteDialog({ protocol: "sftp" })],
  ["the SMB dialog", ({ flows }) => void flows.openRemoteDialog({ protocol: "smb" })],
  ["the WebDAV dialog", ({ flows }) => void flows.openRemoteDialog({ protocol: "webdav" })],
  ["the FTP dialog", ({ flows }) => void flows.openRemoteDialog({ protocol: "ftp" })],
  ["the S3 dialog", ({ flows }) => void flows.openObjectStorageDialog()],
  ["a saved S3 profile with its secret in the keyring", async ({ flows }) => {
    const { objectStorageProfiles } = await import("./drives/profileStores");
    void flows.openObjectStorageDialog(objectStorageProfiles()[0]);
  }],
  ["the Swift dialog", ({ flows }) => void flows.openObjectStorageDialog({ ...newObjectStorageProfile(), protocol: "swift" })],
  ["a sync profile whose drive is gone", ({ flows }) => void flows.runSyncProfile("sync-1-abcdefg")],
  ["a running copy (last: other flows wait for it)", ({ store }) => store.setAppStore("job", { id: "j1", kind: "copy", done: 3, total: 10, filesDone: 2, current: `${home}/a`, transferPercent: 40, indeterminate: false })],
];

const openSelector = ".modal, .ctx-menu, .search-overlay";

// Escape, then a press on every backdrop, until no dialog or menu is left.
async function closeViews(view: string): Promise<void> {
  const open = () => [...document.querySelectorAll(openSelector)];
  for (let round = 0; round < 5 && open().length > 0; round++) {
    const focused = document.activeElement instanceof HTMLElement ? [document.activeElement] : [];
    for (const element of [...focused, ...open(), document]) {
      element.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
    }
    for (const backdrop of document.querySelectorAll(".modal-backdrop, .ctx-backdrop, .info-backdrop")) {
      backdrop.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, cancelable: true }));
    }
    await settle();
  }
  expect(open().map((element) => element.className), `${view} stays open`).toEqual([]);
}

/** Every text the user can read: text nodes and the titles, placeholders and labels of elements. */
function shownTexts(): string[] {
  const texts: string[] = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.nodeType === Node.TEXT_NODE) texts.push(node.textContent ?? "");
    else for (const name of ["title", "placeholder", "aria-label", "alt"]) texts.push((node as Element).getAttribute(name) ?? "");
  }
  return texts.map((text) => text.trim()).filter((text) => text !== "");
}

// The other language's text of each key whose texts differ, cut at its placeholders into the
// pieces a view would show literally; pieces without a letter, and names both texts hold
// ("Tandemix"), tell nothing.
function foreignPieces(shown: Language): { key: string; pieces: string[] }[] {
  const other: Language = shown === "en" ? "de" : "en";
  const tables: Record<Language, Record<string, string>> = { de, en };
  return Object.keys(en)
    .filter((key) => tables.de[key] !== tables.en[key])
    .map((key) => ({
      key,
      pieces: keyLabel(tables[other][key], other)
        .split(/\{[^{}]*\}/)
        .map((piece) => piece.trim())
        .filter((piece) => /\p{L}/u.test(piece) && !keyLabel(tables[shown][key], shown).includes(piece)),
    }));
}

// A piece of a few letters counts as a whole text, a short one as a whole word ("Dunkel" in
// "Theme: Dunkel"), a long one anywhere: the German "an" is part of English sentences.
function showsPiece(text: string, piece: string): boolean {
  if (piece.length < 4) return text === piece;
  if (piece.length >= 8) return text.includes(piece);
  return text.split(/[^\p{L}\p{N}]+/u).includes(piece) || text === piece;
}

afterEach(() => {
  dispose?.();
  dispose = undefined;
});

describe("every view", () => {
  it.each([["en"], ["de"]] as [Language][])("in %s shows no text the tables give in the other language", async (language) => {
    const page = await loadPage(language);
    const pieces = foreignPieces(language);
    const found: string[] = [];
    const unseen: string[] = [];
    for (const [view, open] of views) {
      const before = new Set(shownTexts());
      await open(page);
      await settle();
      const shown = shownTexts();
      const opened = document.querySelector(openSelector) !== null || shown.some((text) => !before.has(text));
      if (view !== views[0][0] && !opened) unseen.push(view);
      for (const text of shown) {
        for (const { key, pieces: keyPieces } of pieces) {
          const piece = keyPieces.find((p) => showsPiece(text, p));
          if (piece) found.push(`${view}: "${text}" (${key})`);
        }
      }
      await closeViews(view);
    }
    expect(unseen, "views that did not open").toEqual([]);
    expect([...new Set(found)]).toEqual([]);
  }, 60_000);
});
