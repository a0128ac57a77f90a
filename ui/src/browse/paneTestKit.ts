// The file pane in jsdom over a fake shell, for the pane's tests: fresh store and modules per
// test, a stand-in resize observer, a scroll offset and height the test sets (jsdom has no
// layout), and mouse events as the browser sends them.
import { vi } from "vitest";
import { loadStoreWithFakeShell, type FakeShell, type Store } from "../frame/storeFakeShell";
import type { PaneId } from "../frame/storeTypes";

export interface PaneKit {
  shell: FakeShell;
  store: Store;
  icons: typeof import("./iconCache");
  drops: typeof import("./dropIndicator");
  /** Renders both panes and the dialog host; answers when they are mounted. */
  mount(): Promise<void>;
  dispose(): void;
  pane(id?: PaneId): HTMLElement;
  rows(id?: PaneId): HTMLElement[];
  row(name: string, id?: PaneId): HTMLElement;
  /** The name a row shows (without its icon). */
  nameOf(row: HTMLElement): string;
  /** Scrolls the pane's rows area to `top` pixels (and sets its height when given). */
  scroll(top: number, id?: PaneId, height?: number): void;
  /** Lets pending promises and microtasks run. */
  settle(): Promise<void>;
  /** Shows a new folder of `entries` (names ending in "/" are folders) in the left pane. */
  open(path: string, entries: string[]): Promise<void>;
  /** The names selected in the left pane, sorted. */
  selectedNames(): string[];
}

let observers: { callback: () => void; target?: Element }[] = [];

class FakeResizeObserver {
  private entry: { callback: () => void; target?: Element };
  constructor(callback: () => void) {
    this.entry = { callback };
    observers.push(this.entry);
  }
  observe(target: Element) {
    this.entry.target = target;
  }
  disconnect() {
    observers = observers.filter((o) => o !== this.entry);
  }
}

/** A mouse event as the browser sends it, with the modifiers of `init`. */
export function mouse(type: string, init: MouseEventInit = {}): MouseEvent {
  return new MouseEvent(type, { bubbles: true, cancelable: true, button: 0, ...init });
}

export async function createPaneKit(language: "de" | "en" = "en"): Promise<PaneKit> {
  const { shell, store } = await loadStoreWithFakeShell();
  shell.on("read_file_icon", () => {
    throw "no icon here";
  });
  observers = [];
  (globalThis as { ResizeObserver?: unknown }).ResizeObserver = FakeResizeObserver;
  (await import("../i18n")).setLanguage(language);
  const icons = await import("./iconCache");
  const drops = await import("./dropIndicator");
  let dispose = () => {};
  const offsets = new WeakMap<Element, { top: number; height: number }>();

  const area = (id: PaneId) => kit.pane(id).querySelector<HTMLElement>(".table-scroll")!;
  const kit: PaneKit = {
    shell,
    store,
    icons,
    drops,
    async mount() {
      const web = await import("solid-js/web");
      const { FilePane } = await import("./FilePane");
      const { ModalHost } = await import("../frame/modalDialogs");
      document.body.innerHTML = "";
      const root = document.createElement("div");
      root.className = "panes";
      document.body.appendChild(root);
      dispose = web.render(
        () => [
          web.createComponent(FilePane, { id: "left" }),
          web.createComponent(FilePane, { id: "right" }),
          web.createComponent(ModalHost, {}),
        ],
        root,
      );
      for (const id of ["left", "right"] as const) {
        const element = area(id);
        const box = { top: 0, height: 0 };
        offsets.set(element, box);
        Object.defineProperty(element, "scrollTop", { get: () => box.top, set: (v: number) => (box.top = v) });
        Object.defineProperty(element, "clientHeight", { get: () => box.height });
      }
      await kit.settle();
    },
    dispose: () => dispose(),
    pane: (id = "left") => document.querySelector<HTMLElement>(`.pane[data-pane='${id}']`)!,
    rows: (id = "left") => [...kit.pane(id).querySelectorAll<HTMLElement>(".row")],
    row(name, id = "left") {
      const found = kit.rows(id).find((r) => kit.nameOf(r) === name);
      if (!found) throw new Error(`no row ${name}`);
      return found;
    },
    scroll(top, id = "left", height) {
      const element = area(id);
      const box = offsets.get(element)!;
      if (height !== undefined) {
        box.height = height;
        for (const o of observers) if (o.target === element) o.callback();
      }
      box.top = top;
      element.dispatchEvent(new Event("scroll"));
    },
    nameOf: (row) => row.querySelector(".name")!.lastChild?.textContent ?? "",
    async settle() {
      for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
    },
    async open(path, entries) {
      shell.folder(path, entries);
      await store.navigateTo("left", path);
      await kit.settle();
    },
    selectedNames: () => [...store.appStore.left.selected].map((p) => p.slice(p.lastIndexOf("/") + 1)).sort(),
  };
  return kit;
}

/** Answers when the store's pane shows `path`. */
export async function shows(kit: PaneKit, id: PaneId, path: string): Promise<void> {
  await vi.waitFor(() => {
    if (kit.store.appStore[id].cwd !== path) throw new Error(`${id} shows ${kit.store.appStore[id].cwd}`);
  });
}
