// Tests only: the copy and sync flows with their views in jsdom over a fake shell. Every load is
// a fresh set of modules (store, flows, Solid itself), with the dialogs and bars rendered once.
import { expect, vi } from "vitest";
import { loadStoreWithFakeShell, type FakeShell, type Store } from "../frame/storeFakeShell";

export interface JobsKit {
  shell: FakeShell;
  store: Store;
  copy: typeof import("./copyMove");
  conflict: typeof import("./conflictQuestion");
  control: typeof import("./jobControl");
  sync: typeof import("./syncFlows");
  state: typeof import("./syncDialogState");
  profiles: typeof import("./syncProfileFlows");
  stores: typeof import("../drives/profileStores");
  i18n: typeof import("../i18n");
  dispose: () => void;
}

/** Loads the flows over a fresh fake shell (storage as the test left it) and renders the views. */
export async function loadJobs(language: "en" | "de" = "en"): Promise<JobsKit> {
  document.body.innerHTML = "";
  const { shell, store } = await loadStoreWithFakeShell();
  shell.on("remote_mounts", () => []);
  const i18n = await import("../i18n");
  i18n.setLanguage(language);
  const web = await import("solid-js/web");
  const { ModalHost } = await import("../frame/modalDialogs");
  const { ConflictDialog } = await import("./ConflictDialog");
  const { JobBar } = await import("./JobBar");
  const { SyncDialog } = await import("./SyncDialog");
  const root = document.createElement("div");
  document.body.appendChild(root);
  const dispose = web.render(
    () => [JobBar, ConflictDialog, SyncDialog, ModalHost].map((view) => web.createComponent(view, {})),
    root,
  );
  return {
    shell,
    store,
    copy: await import("./copyMove"),
    conflict: await import("./conflictQuestion"),
    control: await import("./jobControl"),
    sync: await import("./syncFlows"),
    state: await import("./syncDialogState"),
    profiles: await import("./syncProfileFlows"),
    stores: await import("../drives/profileStores"),
    i18n,
    dispose,
  };
}

/** Lets pending promises and their follow-ups run. */
export async function settle(rounds = 5): Promise<void> {
  for (let i = 0; i < rounds; i++) await new Promise((resolve) => setTimeout(resolve, 0));
}

/** The open dialog boxes as "title: text" lines (the frame's dialogs and the views' own). */
export function openDialogs(): string[] {
  return [...document.querySelectorAll<HTMLElement>(".modal")].map((box) => {
    const title = box.querySelector("h2")?.textContent ?? "";
    const text = [...box.querySelectorAll("p")].map((p) => p.textContent).join(" ");
    return text ? `${title}: ${text}` : title;
  });
}

/** Clicks the button with this text in the last open dialog (or anywhere when none is open). */
export function clickButton(text: string): void {
  const boxes = [...document.querySelectorAll<HTMLElement>(".modal")];
  const scope: ParentNode = boxes[boxes.length - 1] ?? document;
  const button = [...scope.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === text);
  expect(button, `a button "${text}"`).toBeDefined();
  button!.click();
}

/** Closes every open dialog with Escape, newest first. */
export function escapeAll(): void {
  for (let boxes = [...document.querySelectorAll(".modal")]; boxes.length > 0; boxes = [...document.querySelectorAll(".modal")]) {
    boxes[boxes.length - 1].dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
  }
}

/** Waits until the dialogs show exactly these lines. */
export async function dialogsShow(lines: string[]): Promise<void> {
  await vi.waitFor(() => expect(openDialogs()).toEqual(lines));
}

/** Waits until the dialog on top shows this line. */
export async function topDialogShows(line: string): Promise<void> {
  await vi.waitFor(() => expect(openDialogs().at(-1)).toBe(line));
}

/** Shows /src (with these names) in the left pane and an empty /dst in the right one; forgets the calls so far. */
export async function openPanes(K: JobsKit, names: string[]): Promise<void> {
  K.shell.folder("/src", names);
  K.shell.folder("/dst", []);
  await K.store.navigateTo("left", "/src");
  await K.store.navigateTo("right", "/dst");
  K.shell.calls = [];
}

/** Closes what a test left open and takes the views away. */
export async function unload(K: JobsKit): Promise<void> {
  escapeAll();
  K.sync.closeSyncDialog();
  await settle();
  K.dispose();
}
