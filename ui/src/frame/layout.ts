// The panes grid's column template, its splitter drags and the placement of the toolbar's sync
// centre over the splitter between the two panes.
import { appStore, setAppStore } from "./store";

export type SplitterKind = "sidebar" | "preview" | "split";

export interface TemplateInputs {
  sidebarVisible: boolean;
  previewVisible: boolean;
  sidebarWidth: number;
  previewWidth: number;
  paneSplit: number;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/** The grid's column template, e.g. "200px 4px 0.5000fr 4px 0.5000fr". */
export function panesTemplate(layout: TemplateInputs): string {
  const split = clamp(Number.isFinite(layout.paneSplit) ? layout.paneSplit : 0.5, 0.1, 0.9);
  const columns: string[] = [];
  if (layout.sidebarVisible) columns.push(`${Math.round(layout.sidebarWidth)}px`, "4px");
  columns.push(`${split.toFixed(4)}fr`, "4px", `${(1 - split).toFixed(4)}fr`);
  if (layout.previewVisible) columns.push("4px", `${Math.round(layout.previewWidth)}px`);
  return columns.join(" ");
}

/** Follows the pointer from a splitter's "mousedown" until "mouseup", resizing the grid's columns. */
export function startSplitterDrag(kind: SplitterKind, event: MouseEvent, grid: HTMLElement | undefined): void {
  event.preventDefault();
  const splitter = event.currentTarget instanceof HTMLElement ? event.currentTarget : null;
  const startX = event.clientX;
  const start = { sidebar: appStore.sidebarWidth, preview: appStore.previewWidth, split: appStore.paneSplit };
  document.body.classList.add("col-resizing");
  splitter?.classList.add("dragging");

  const move = (e: MouseEvent) => {
    const d = e.clientX - startX;
    if (kind === "sidebar") {
      setAppStore("sidebarWidth", clamp(start.sidebar + d, 120, 500));
    } else if (kind === "preview") {
      setAppStore("previewWidth", clamp(start.preview - d, 160, 700));
    } else {
      const fixed =
        (appStore.sidebarVisible ? appStore.sidebarWidth + 4 : 0) +
        4 +
        (appStore.previewVisible ? appStore.previewWidth + 4 : 0);
      const available = Math.max(200, (grid?.clientWidth ?? 0) - fixed);
      const left = clamp(start.split * available + d, 120, available - 120);
      setAppStore("paneSplit", left / available);
    }
  };
  const up = () => {
    document.body.classList.remove("col-resizing");
    splitter?.classList.remove("dragging");
    window.removeEventListener("mousemove", move, true);
    window.removeEventListener("mouseup", up, true);
  };
  window.addEventListener("mousemove", move, true);
  window.addEventListener("mouseup", up, true);
}

/** Where the sync centre goes: its left edge and shift in toolbar pixels; null until all exist. */
export function syncCentrePosition(
  toolbar: Element | undefined,
  centre: Element | undefined,
  splitter: Element | undefined,
): { left: number; shift: number } | null {
  if (!toolbar || !centre || !splitter) return null;
  const bar = toolbar.getBoundingClientRect();
  const own = centre.getBoundingClientRect();
  const split = splitter.getBoundingClientRect();
  let x = split.left + split.width / 2 - bar.left;

  let half = own.width / 2;
  const [first, second] = Array.from(centre.children);
  if (first && second) {
    const a = first.getBoundingClientRect();
    const b = second.getBoundingClientRect();
    half = (a.left + a.width / 2 + b.left + b.width / 2) / 2 - own.left;
  }

  const spacer = centre.previousElementSibling;
  const lowerNeighbour = spacer?.previousElementSibling ?? spacer;
  if (lowerNeighbour) x = Math.max(x, lowerNeighbour.getBoundingClientRect().right - bar.left + 8 + half);
  const upperNeighbour = centre.nextElementSibling;
  if (upperNeighbour) x = Math.min(x, upperNeighbour.getBoundingClientRect().left - bar.left - 8 - (own.width - half));
  return { left: x, shift: half };
}

/** Places the sync centre in the next animation frame; an earlier request of the frame is dropped. */
export function createSyncCentrePlacer(elements: () => { toolbar?: Element; centre?: HTMLElement; splitter?: Element }) {
  let frame: number | null = null;
  const cancel = () => {
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
  };
  const place = () => {
    cancel();
    frame = requestAnimationFrame(() => {
      frame = null;
      const { toolbar, centre, splitter } = elements();
      const position = syncCentrePosition(toolbar, centre, splitter);
      if (!position || !centre) return;
      centre.style.setProperty("--sync-left", `${position.left}px`);
      centre.style.setProperty("--sync-shift", `-${position.shift}px`);
    });
  };
  return { place, cancel };
}
