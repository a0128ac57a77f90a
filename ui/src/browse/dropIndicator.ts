// What a drag over the window would do and where: painted by the file panes, set by the mouse
// drag inside the window and by the frame while files are dragged in from other applications.
import { createSignal } from "solid-js";
import type { DropEffect, DropTarget } from "../frame/transferTypes";

const [dropEffect, setDropEffectSignal] = createSignal<DropEffect | null>(null);
const [dropTarget, setDropTargetSignal] = createSignal<DropTarget | null>(null);

export { dropEffect, dropTarget };

/** Shows the action a drop would take ("copy", "move"), or none. */
export function setDropEffect(effect: DropEffect | null): void {
  setDropEffectSignal(effect);
}

/** Shows the pane (and folder row) a drop would land on, or none. */
export function setDropTarget(target: DropTarget | null): void {
  setDropTargetSignal(target === null ? null : { pane: target.pane, folderIdx: target.folderIdx });
}

/** A drag begins: shows its action, no target yet. */
export function beginDropIndicator(effect: DropEffect): void {
  setDropEffect(effect);
  setDropTarget(null);
}

/** No drag any more: neither action nor target is shown. */
export function clearDropIndicator(): void {
  setDropEffect(null);
  setDropTarget(null);
}
