// A fake native shell for the store's tests: a small folder tree answers the browsing commands,
// any command can be answered differently, and chosen calls are held until the test releases them.
import { vi } from "vitest";
import type { DirEntry } from "./storeTypes";

export type Store = typeof import("./store");

export type Args = Record<string, unknown>;
type Handler = (args: Args) => unknown;

interface Held {
  match: (name: string, args: Args) => boolean;
  waiting: { release: () => void }[];
  arrived: (() => void)[];
}

/** A listed entry with plain defaults; `dir` makes a folder (".app" names get the "app" extension). */
export function entry(path: string, fields: Partial<DirEntry> = {}): DirEntry {
  const name = path.slice(path.lastIndexOf("/") + 1);
  const dot = name.lastIndexOf(".");
  return {
    name,
    path,
    isDir: false,
    isSymlink: false,
    size: 0,
    mtime: 0,
    ext: dot > 0 ? name.slice(dot + 1).toLowerCase() : "",
    hidden: name.startsWith("."),
    birthTime: 0,
    kind: "",
    owner: "",
    group: "",
    modeStr: "",
    ...fields,
  };
}

export class FakeShell {
  calls: { name: string; args: Args }[] = [];
  /** Folder → its entries. A folder exists when it is a key here. */
  folders = new Map<string, DirEntry[]>();
  home = "/home/u";
  networkPrefix = "/Volumes/net";
  private handlers = new Map<string, Handler>();
  private held: Held[] = [];

  constructor() {
    this.folders.set("/", []);
    this.folders.set(this.home, []);
  }

  /** Adds a folder with entries (files by default; names ending in "/" are folders). */
  folder(path: string, names: string[] = []): DirEntry[] {
    const entries = names.map((n) =>
      n.endsWith("/") ? entry(`${path}/${n.slice(0, -1)}`, { isDir: true }) : entry(`${path}/${n}`),
    );
    this.folders.set(path, entries);
    for (const e of entries) if (e.isDir && !this.folders.has(e.path)) this.folders.set(e.path, []);
    return entries;
  }

  /** Answers `name` with `handler`; a thrown value becomes the rejection. */
  on(name: string, handler: Handler): void {
    this.handlers.set(name, handler);
  }

  /** Holds matching calls until `release` (in call order, or all); `reached` waits for the n-th call. */
  hold(name: string, when: (args: Args) => boolean = () => true) {
    const h: Held = { match: (n, a) => n === name && when(a), waiting: [], arrived: [] };
    this.held.push(h);
    return {
      reached: (count = 1) =>
        new Promise<void>((resolve) => {
          const check = () => (h.waiting.length >= count ? resolve() : h.arrived.push(check));
          check();
        }),
      release: () => h.waiting.shift()?.release(),
      releaseAll: () => h.waiting.splice(0).forEach((w) => w.release()),
      stop: () => {
        this.held = this.held.filter((x) => x !== h);
      },
    };
  }

  callsOf(name: string): Args[] {
    return this.calls.filter((c) => c.name === name).map((c) => c.args);
  }

  invoke = (name: string, args: Args = {}): Promise<unknown> => {
    this.calls.push({ name, args });
    const answer = new Promise<unknown>((resolve, reject) => {
      try {
        resolve(this.answer(name, args));
      } catch (error) {
        reject(error);
      }
    });
    const gate = this.held.find((h) => h.match(name, args));
    if (!gate) return answer;
    return new Promise((resolve) => {
      gate.waiting.push({ release: () => resolve(answer) });
      gate.arrived.splice(0).forEach((f) => f());
    });
  };

  private answer(name: string, args: Args): unknown {
    const handler = this.handlers.get(name);
    if (handler) return handler(args);
    const path = String(args.path ?? "");
    switch (name) {
      case "path_is_network":
        return path === this.networkPrefix || path.startsWith(this.networkPrefix + "/");
      case "path_exists":
        return this.folders.has(path);
      case "home_dir":
        return this.home;
      case "navigation_root":
        return null;
      case "list_dir": {
        const entries = this.folders.get(path);
        if (!entries) throw `${path}: No such file or directory (os error 2)`;
        const shown = args.showHidden ? entries : entries.filter((e) => !e.hidden);
        return { entries: shown.map((e) => ({ ...e })), skipped: 0 };
      }
      case "watch_path":
      case "unwatch_pane":
        return null;
      default:
        throw `no fake answer for ${name}`;
    }
  }
}

/**
 * Loads a fresh copy of the store modules (fresh state, generations and tracker) wired to a new
 * fake shell. Call from a test's beforeEach.
 */
export async function loadStoreWithFakeShell(): Promise<{ shell: FakeShell; store: Store }> {
  vi.resetModules();
  const shell = new FakeShell();
  // Each test loads its own copy of Solid on purpose; drop the marker that warns about a second one.
  delete (globalThis as { Solid$$?: boolean }).Solid$$;
  const transport = await import("./shell");
  transport.setShellForTests({ invoke: (name, args) => shell.invoke(name, args) });
  const store = await import("./store");
  return { shell, store };
}
