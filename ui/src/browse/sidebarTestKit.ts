// The sidebar in jsdom over a fake shell and fake timers, for the sidebar's tests: fresh modules per test, stored
// profiles chosen before they load, the commands of volumes and drives answering "not available
// yet" unless a test answers them, and helpers to read the sidebar and its dialogs.
import { afterEach, beforeEach, vi } from "vitest";
import { loadStoreWithFakeShell, type FakeShell, type Store } from "../frame/storeFakeShell";

/** The commands of volumes, network shares and drives the sidebar calls. */
export const deviceCommands = [
  "list_volumes",
  "list_network_bookmarks",
  "remote_mounts",
  "import_portavia_object_storage_profiles",
  "rdp_profiles",
  "rdp_connect",
  "eject_volume",
  "remember_network_volume",
  "mount_network_url",
  "mount_nfs",
  "remove_network_bookmark",
  "mount_remote",
  "unmount_remote",
  "load_remote_password",
  "mount_object_storage",
  "forget_object_storage_secret",
] as const;

export const unavailable = (name: string) => () => {
  throw `Command ${name} is not available yet`;
};

export interface SidebarKitOptions {
  language?: "de" | "en";
  /** Stored profile lists by storage key, set before the stores read them. */
  stored?: Record<string, unknown>;
  /** The favourites `load_favorites` answers (default: two). */
  favorites?: { name: string; icon: string; path: string }[];
}

export interface SidebarKit {
  shell: FakeShell;
  store: Store;
  profiles: typeof import("../drives/profileStores");
  /** The names of the commands called, in order. */
  commands(): string[];
  mount(): Promise<void>;
  dispose(): void;
  settle(): Promise<void>;
  sidebar(): HTMLElement;
  /** The rows after the section header with this text (up to the next header). */
  section(title: string): HTMLElement[];
  /** The headers' texts. */
  headers(): string[];
  labels(rows: HTMLElement[]): string[];
  /** The open dialog's title, message and buttons, or null. */
  dialog(): { title: string; message: string; buttons: string[] } | null;
  /** Presses the open dialog's button with this text. */
  answer(button: string): Promise<void>;
}

export const twoFavorites = [
  { name: "Home", icon: "\u{1F3E0}", path: "/home/u" },
  { name: "Docs", icon: "\u{1F4C4}", path: "/home/u/docs" },
];

export async function createSidebarKit(options: SidebarKitOptions = {}): Promise<SidebarKit> {
  localStorage.clear();
  for (const [key, value] of Object.entries(options.stored ?? {})) localStorage.setItem(key, JSON.stringify(value));
  const { shell, store } = await loadStoreWithFakeShell();
  for (const name of deviceCommands) shell.on(name, unavailable(name));
  let favorites = options.favorites ?? twoFavorites;
  shell.on("load_favorites", () => structuredClone(favorites));
  shell.on("save_favorites", (args) => {
    favorites = structuredClone(args.favs as typeof favorites);
    return null;
  });
  (await import("../i18n")).setLanguage(options.language ?? "en");
  const profiles = await import("../drives/profileStores");
  let dispose = () => {};

  const kit: SidebarKit = {
    shell,
    store,
    profiles,
    commands: () => shell.calls.map((c) => c.name),
    async mount() {
      const web = await import("solid-js/web");
      const { Sidebar } = await import("./Sidebar");
      const { ModalHost } = await import("../frame/modalDialogs");
      document.body.innerHTML = "";
      const root = document.createElement("div");
      document.body.appendChild(root);
      dispose = web.render(() => [web.createComponent(Sidebar, {}), web.createComponent(ModalHost, {})], root);
      await kit.settle();
    },
    dispose: () => {
      dispose();
      dispose = () => {};
    },
    // Tests run on fake timers: pending answers and zero-delay timers run, the poll does not.
    async settle() {
      for (let i = 0; i < 10; i++) await vi.advanceTimersByTimeAsync(0);
    },
    sidebar: () => document.querySelector<HTMLElement>("aside.sidebar")!,
    headers: () => [...kit.sidebar().querySelectorAll(".sb-section > span")].map((e) => e.textContent ?? ""),
    section(title) {
      const rows: HTMLElement[] = [];
      let inside = false;
      for (const child of kit.sidebar().children) {
        if (child.classList.contains("sb-section")) {
          inside = child.querySelector("span")?.textContent === title;
          continue;
        }
        if (inside && (child.classList.contains("sb-item") || child.classList.contains("sb-empty"))) rows.push(child as HTMLElement);
      }
      return rows;
    },
    labels: (rows) => rows.map((r) => r.querySelector(".sb-label")?.textContent ?? r.textContent ?? ""),
    dialog() {
      const box = document.querySelector(".modal");
      if (!box) return null;
      return {
        title: box.querySelector("h2")?.textContent ?? "",
        message: box.querySelector("p")?.textContent ?? "",
        buttons: [...box.querySelectorAll("button")].map((b) => b.textContent ?? ""),
      };
    },
    async answer(button) {
      const found = [...document.querySelectorAll<HTMLButtonElement>(".modal button")].find((b) => b.textContent === button);
      if (!found) throw new Error(`no button ${button} in ${JSON.stringify(kit.dialog())}`);
      found.click();
      await kit.settle();
    },
  };
  return kit;
}

/** Fake timers for each test of the file; the test's sidebar is hidden and the mocks undone after it. */
export function useSidebarTestTimers(current: () => SidebarKit | undefined): void {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    current()?.dispose();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });
}
