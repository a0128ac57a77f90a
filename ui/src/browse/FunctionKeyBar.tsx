// The function-key bar: one button per main file operation. A button whose operation is not
// part of this build is shown, with its tooltip, disabled.
import { For } from "solid-js";
import { commandBridge } from "../frame/commandBridge";
import { frameParts, type FrameParts } from "../frame/frameParts";
import { keyLabel } from "../frame/keys";
import { openTerminalInPane, selectedOrCursorEntries } from "../frame/paneActions";
import { appStore, reloadPane, toggleHelpBar, toggleHidden } from "../frame/store";
import type { PaneId } from "../frame/storeTypes";
import { translate } from "../i18n";

/**
 * Quick Look for the first of the pane's selected entries in list order (else its cursor entry);
 * a failure is ignored. The F3 and Space keys use the cursor entry instead.
 */
export function quickLookCursor(pane: PaneId): Promise<void> {
  const first = selectedOrCursorEntries(pane)[0];
  if (!first) return Promise.resolve();
  return commandBridge.quickLook(first.path).then(
    () => {},
    () => {},
  );
}

export interface FunctionKey {
  key: string;
  label: string;
  /** The operation, or undefined when this build lacks it. */
  run: ((event: MouseEvent) => unknown) | undefined;
  danger?: boolean;
}

// The operation of a flow of another view, when this build has it.
function flow<K extends keyof FrameParts>(parts: FrameParts, name: K, call: (f: NonNullable<FrameParts[K]>, event: MouseEvent) => unknown) {
  const f = parts[name];
  return f ? (event: MouseEvent) => call(f as NonNullable<FrameParts[K]>, event) : undefined;
}

/** The eleven buttons in their order; `key` is written with the key symbols. */
export function functionKeys(parts: FrameParts = frameParts): FunctionKey[] {
  const active = () => appStore.active;
  return [
    { key: "F1", label: "fn.help", run: () => toggleHelpBar() },
    { key: "F2", label: "fn.rename", run: flow(parts, "startInlineRename", (f) => f()) },
    { key: "F3", label: "fn.preview", run: () => quickLookCursor(active()) },
    { key: "F5", label: "fn.copy", run: flow(parts, "copyMoveToOtherPane", (f) => f("copy")) },
    { key: "F6", label: "fn.move", run: flow(parts, "copyMoveToOtherPane", (f) => f("move")) },
    { key: "F7", label: "fn.newFolder", run: flow(parts, "createFolderPrompt", (f) => f()) },
    { key: "F8", label: "fn.delete", danger: true, run: flow(parts, "deleteSelection", (f, event) => f(event.shiftKey)) },
    { key: "⌘E", label: "fn.zip", run: flow(parts, "zipOrExtract", (f) => f()) },
    { key: "⌘⇧R", label: "fn.refresh", run: () => reloadPane(active()) },
    { key: "⌃T", label: "fn.terminal", run: () => openTerminalInPane(active()) },
    { key: "⌘.", label: "fn.hidden", run: () => toggleHidden() },
  ];
}

export function FunctionKeyBar() {
  return (
    <div class="fnbar">
      <For each={functionKeys()}>
        {(fn) => (
          <button
            class="fn-btn"
            classList={{ danger: !!fn.danger }}
            title={translate(`${fn.label}.title`)}
            disabled={!fn.run}
            data-key={fn.key}
            onClick={(event) => {
              const failed = (error: unknown) => console.error(`${fn.label} failed`, error);
              try {
                Promise.resolve(fn.run?.(event)).catch(failed);
              } catch (error) {
                failed(error);
              }
            }}
          >
            <b>{keyLabel(fn.key)}</b> {translate(fn.label)}
          </button>
        )}
      </For>
    </div>
  );
}
