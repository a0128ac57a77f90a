// The function-key bar: one button per main file operation.
import { For } from "solid-js";
import { commandBridge } from "../frame/commandBridge";
import { keyLabel } from "../frame/keys";
import { openTerminalInPane, selectedOrCursorEntries } from "../frame/paneActions";
import { appStore, reloadPane, toggleHelpBar, toggleHidden } from "../frame/store";
import type { PaneId } from "../frame/storeTypes";
import { translate } from "../i18n";
import { copyMoveToOtherPane } from "../jobs/copyMove";
import { deleteSelection } from "./deleteFlow";
import { createFolderPrompt, startInlineRename, zipOrExtract } from "./fileFlows";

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
  run: (event: MouseEvent) => unknown;
  danger?: boolean;
}

/** The eleven buttons in their order; `key` is written with the key symbols. */
export function functionKeys(): FunctionKey[] {
  const active = () => appStore.active;
  return [
    { key: "F1", label: "fn.help", run: () => toggleHelpBar() },
    { key: "F2", label: "fn.rename", run: () => startInlineRename() },
    { key: "F3", label: "fn.preview", run: () => quickLookCursor(active()) },
    { key: "F5", label: "fn.copy", run: () => copyMoveToOtherPane("copy") },
    { key: "F6", label: "fn.move", run: () => copyMoveToOtherPane("move") },
    { key: "F7", label: "fn.newFolder", run: () => createFolderPrompt() },
    { key: "F8", label: "fn.delete", danger: true, run: (event) => deleteSelection(event.shiftKey) },
    { key: "⌘E", label: "fn.zip", run: () => zipOrExtract() },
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
            data-key={fn.key}
            onClick={(event) => {
              const failed = (error: unknown) => console.error(`${fn.label} failed`, error);
              try {
                Promise.resolve(fn.run(event)).catch(failed);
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
