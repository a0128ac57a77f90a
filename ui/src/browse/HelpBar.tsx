// The help bar, switched on and off with F1: the keyboard shortcuts and what they do.
import { For, Show } from "solid-js";
import { keyLabel } from "../frame/keys";
import { appStore } from "../frame/store";
import { translate } from "../i18n";

/** Stands for the key text of Quick Look, which names the space bar in the current language. */
export const QUICK_LOOK_KEYS = "hb.keys.f3";

/** The 22 shortcuts: key text (symbols ⌘ ⌥ ⌃ ⇧) and text key. ⌫ alone goes up, so ⌘⌫ deletes. */
export const helpBarItems: readonly (readonly [keys: string, text: string])[] = [
  ["F1", "hb.help"],
  ["F2 / ⌘R", "hb.rename"],
  [QUICK_LOOK_KEYS, "hb.preview"],
  ["F5", "hb.copy"],
  ["F6", "hb.move"],
  ["F7", "hb.newFolder"],
  ["F8 / ⌘⌫", "hb.delete"],
  ["Tab", "hb.switchPane"],
  ["↵", "hb.open"],
  ["⌫", "hb.up"],
  ["⌘N", "hb.newWindow"],
  ["⌘T", "hb.newTab"],
  ["⌘W", "hb.closeTab"],
  ["⌘1…9", "hb.switchTab"],
  ["⌘B", "hb.sidebar"],
  ["⌘K", "hb.connectServer"],
  ["⌘I", "hb.previewToggle"],
  ["⌘.", "hb.hidden"],
  ["⌘⇧R", "hb.refresh"],
  ["⌘F", "hb.search"],
  ["⌘E", "hb.zip"],
  ["/", "hb.filter"],
];

/** The key text as shown: the translated Quick Look keys, every other with this system's key names. */
export function helpKeyText(keys: string): string {
  return keys === QUICK_LOOK_KEYS ? translate(QUICK_LOOK_KEYS) : keyLabel(keys);
}

export function HelpBar() {
  return (
    <Show when={appStore.helpVisible}>
      <div class="helpbar">
        <For each={helpBarItems}>
          {([keys, text]) => (
            <span class="help-item">
              <kbd>{helpKeyText(keys)}</kbd> {translate(text)}
            </span>
          )}
        </For>
      </div>
    </Show>
  );
}
