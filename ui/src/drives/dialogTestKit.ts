// The network dialogs in jsdom over a fake shell, for their tests: fresh modules per test, stored
// profiles set before the stores read them, the frame's openers recorded, and helpers to read the
// open dialogs and press their buttons.
import { loadStoreWithFakeShell, type FakeShell, type Store } from "../frame/storeFakeShell";
import { recordOpeners, type OpenerName } from "./openerSpies";

export interface OpenBox {
  title: string;
  message: string;
  buttons: string[];
}

export interface DialogKit {
  shell: FakeShell;
  store: Store;
  profiles: typeof import("./profileStores");
  /** The openers of the frame the flow called, with their argument. */
  opened: [string, unknown][];
  /** The names of the commands called, in order. */
  commands(): string[];
  /** Renders components from their modules with the frame's dialogs above them. */
  render(...components: (() => unknown)[]): Promise<void>;
  settle(): Promise<void>;
  /** The open dialog boxes, bottom first. */
  boxes(): OpenBox[];
  /** Presses the button with this text in the topmost box that has one. */
  press(button: string): Promise<void>;
  /** Types into the topmost prompt and presses its OK button. */
  answerPrompt(text: string | null): Promise<void>;
  dispose(): void;
}

export interface DialogKitOptions {
  /** Stored profile lists by storage key, set before the stores read them. */
  stored?: Record<string, unknown>;
  /** The openers whose calls land in `opened` instead of opening their dialog. */
  record?: readonly OpenerName[];
}

export async function createDialogKit(options: DialogKitOptions = {}): Promise<DialogKit> {
  localStorage.clear();
  for (const [key, value] of Object.entries(options.stored ?? {})) localStorage.setItem(key, JSON.stringify(value));
  const { shell, store } = await loadStoreWithFakeShell();
  (await import("../i18n")).setLanguage("en");
  const profiles = await import("./profileStores");
  const opened: [string, unknown][] = [];
  await recordOpeners(opened, options.record ?? []);
  let dispose = () => {};
  document.body.innerHTML = "";

  const kit: DialogKit = {
    shell,
    store,
    profiles,
    opened,
    commands: () => shell.calls.map((c) => c.name),
    async render(...components) {
      const web = await import("solid-js/web");
      const { ModalHost } = await import("../frame/modalDialogs");
      const root = document.createElement("div");
      document.body.appendChild(root);
      dispose = web.render(
        () => [...components.map((c) => web.createComponent(c as () => never, {})), web.createComponent(ModalHost, {})],
        root,
      );
      await kit.settle();
    },
    async settle() {
      for (let i = 0; i < 10; i++) await new Promise((resolve) => setTimeout(resolve, 0));
    },
    boxes: () =>
      [...document.querySelectorAll(".modal")].map((box) => ({
        title: box.querySelector("h2")?.textContent ?? "",
        message: [...box.querySelectorAll("p")].map((p) => p.textContent).join(" | "),
        buttons: [...box.querySelectorAll("button")].map((b) => b.textContent ?? ""),
      })),
    async press(button) {
      const boxes = [...document.querySelectorAll(".modal")].reverse();
      for (const box of boxes) {
        const found = [...box.querySelectorAll<HTMLButtonElement>("button")].find((b) => b.textContent === button);
        if (found) {
          found.click();
          await kit.settle();
          return;
        }
      }
      throw new Error(`no button ${button} in ${JSON.stringify(kit.boxes())}`);
    },
    async answerPrompt(text) {
      await kit.settle();
      const input = document.querySelector<HTMLInputElement>(".prompt-input");
      if (!input) throw new Error(`no prompt in ${JSON.stringify(kit.boxes())}`);
      if (text === null) {
        input.closest(".modal")!.querySelector<HTMLButtonElement>("button.secondary")!.click();
      } else {
        input.value = text;
        input.dispatchEvent(new InputEvent("input", { bubbles: true }));
        input.closest(".modal")!.querySelector<HTMLButtonElement>("button:not(.secondary)")!.click();
      }
      await kit.settle();
    },
    dispose: () => {
      dispose();
      dispose = () => {};
      document.body.innerHTML = "";
    },
  };
  return kit;
}
