// Dragging rows with the mouse inside the window: from 4 pixels of travel the drag shows where a
// release would copy or move the rows, Alt turns the drag mode into the other action, Escape
// abandons it, and leaving the window hands the rows to the system's drag as files.
import { createSignal } from "solid-js";
import type { DropEffect, DropTarget, MouseDragRecord } from "../frame/transferTypes";
import { held } from "../frame/keys";
import { appStore } from "../frame/store";
import type { PaneId } from "../frame/storeTypes";
import { writeStored } from "../frame/storageKeys";
import { runCopyMove } from "../jobs/copyMove";
import { beginDropIndicator, clearDropIndicator, setDropEffect, setDropTarget } from "./dropIndicator";
import { startNativeDrag } from "./paneActions";

/** Pixels the pointer travels before a press on a row becomes a drag. */
export const dragStartDistance = 4;

const dragModeKey = "tandemix:dragmode:v1";

/** The stored drag mode: "copy" or "move" as stored, anything else (or no storage) "move". */
export function readDragMode(): DropEffect {
  try {
    return localStorage.getItem(dragModeKey) === "copy" ? "copy" : "move";
  } catch {
    return "move";
  }
}

const [dragModeSignal, setDragMode] = createSignal<DropEffect>(readDragMode());

/** What a drag inside the window does without Alt. */
export const dragMode = dragModeSignal;

/** The toolbar's button: switches the drag mode and keeps it (a refusing storage is ignored). */
export function toggleDragMode(): void {
  const next = dragMode() === "copy" ? "move" : "copy";
  setDragMode(next);
  writeStored(dragModeKey, next);
}

/** The drag mode, turned into the other action while Alt is held. */
export function effectiveDragMode(alt: boolean): DropEffect {
  const mode = dragMode();
  return alt ? (mode === "copy" ? "move" : "copy") : mode;
}

/** The pane (and a folder row there that is not dragged itself) under the point, or null. */
export function dropTargetAt(x: number, y: number, drag: MouseDragRecord): DropTarget | null {
  const element = document.elementFromPoint(x, y);
  const paneElement = element?.closest(".pane");
  if (!element || !paneElement) return null;
  const index = [...document.querySelectorAll(".panes > .pane")].indexOf(paneElement);
  if (index < 0) return null;
  const pane: PaneId = index === 0 ? "left" : "right";
  const row = element.closest(".row");
  const rowIndex = Number(row?.getAttribute("data-index"));
  const entry = row && Number.isInteger(rowIndex) ? appStore[pane].entries[rowIndex] : undefined;
  const folderIdx = entry?.isDir && !drag.items.some((item) => item.path === entry.path) ? rowIndex : null;
  return { pane, folderIdx };
}

const outsideViewport = (event: MouseEvent) =>
  event.clientX < 0 || event.clientY < 0 || event.clientX >= window.innerWidth || event.clientY >= window.innerHeight;

// The listeners of the drag in progress, so that a new press never leaves an old drag listening.
let endCurrent: (() => void) | null = null;

/** A press on a row: follows the pointer until release, Escape or leaving the window. */
export function startMouseDrag(drag: MouseDragRecord, start: { x: number; y: number }): void {
  endCurrent?.();
  let dragging = false;

  const end = () => {
    window.removeEventListener("mousemove", onMove, true);
    window.removeEventListener("mouseup", onUp, true);
    window.removeEventListener("keydown", onKey, true);
    document.body.classList.remove("dragging");
    endCurrent = null;
  };
  const abandon = () => {
    end();
    clearDropIndicator();
  };

  function onMove(event: MouseEvent) {
    if (!dragging) {
      const dx = event.clientX - start.x;
      const dy = event.clientY - start.y;
      if (dx * dx + dy * dy < dragStartDistance * dragStartDistance) return;
      dragging = true;
      beginDropIndicator(dragMode());
      document.body.classList.add("dragging");
    }
    if (outsideViewport(event)) {
      // Out of the window the rows go on as files in the system's drag.
      abandon();
      void startNativeDrag(drag.items);
      return;
    }
    setDropEffect(effectiveDragMode(held(event, "⌥")));
    setDropTarget(dropTargetAt(event.clientX, event.clientY, drag));
  }

  function onUp(event: MouseEvent) {
    end();
    if (!dragging) {
      clearDropIndicator();
      return;
    }
    const action = effectiveDragMode(held(event, "⌥"));
    const target = dropTargetAt(event.clientX, event.clientY, drag);
    clearDropIndicator();
    if (!target) return;
    const pane = appStore[target.pane];
    const folder = target.folderIdx === null ? undefined : pane.entries[target.folderIdx];
    const destination = folder?.isDir ? folder.path : pane.cwd;
    runCopyMove(action, drag.items, destination, ["left", "right"]).catch(() => {});
  }

  function onKey(event: KeyboardEvent) {
    if (!dragging || event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    abandon();
  }

  window.addEventListener("mousemove", onMove, true);
  window.addEventListener("mouseup", onUp, true);
  window.addEventListener("keydown", onKey, true);
  endCurrent = end;
}
