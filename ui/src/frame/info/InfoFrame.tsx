// Backdrop and box of the about, help and licence windows: a modal dialog that takes the focus
// when shown, keeps its key presses and mouse presses to itself, and closes on Escape or a press
// on the backdrop.
import { onMount, type JSX } from "solid-js";

export function InfoFrame(props: { class: string; label: string; onClose: () => void; children: JSX.Element }) {
  let box!: HTMLDivElement;
  onMount(() => box.focus());
  const onKey = (event: KeyboardEvent) => {
    event.stopPropagation();
    if (event.type === "keydown" && event.key === "Escape") {
      event.preventDefault();
      props.onClose();
    }
  };
  // Native listeners: the page's delegated handlers must not see what happens inside the box.
  const keepInside = (element: HTMLDivElement) => {
    box = element;
    for (const type of ["keydown", "keypress", "keyup"] as const) element.addEventListener(type, onKey);
    element.addEventListener("mousedown", (event) => event.stopPropagation());
  };
  const closeOutside = (backdrop: HTMLDivElement) =>
    backdrop.addEventListener("mousedown", (event) => {
      if (event.target === backdrop) props.onClose();
    });
  return (
    <div class="modal-backdrop" ref={closeOutside}>
      <div class={props.class} role="dialog" aria-modal="true" aria-label={props.label} tabindex="-1" ref={keepInside}>
        {props.children}
      </div>
    </div>
  );
}
