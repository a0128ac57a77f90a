// The height of a scrolling area, for drawing only the rows in view.
import { createSignal, onCleanup, onMount, type Accessor } from "solid-js";

/**
 * The element's client height as a signal, measured once it is mounted and again whenever it is
 * resized; 600 until then (and where it reads 0). Call while a component is set up.
 */
export function trackViewHeight(element: () => HTMLElement): Accessor<number> {
  const [height, setHeight] = createSignal(600);
  onMount(() => {
    const area = element();
    setHeight(area.clientHeight || 600);
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setHeight(area.clientHeight || 600));
    observer.observe(area);
    onCleanup(() => observer.disconnect());
  });
  return height;
}
