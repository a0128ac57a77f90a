// The drawing of the page's dialogs: backdrop and box, and one view per kind. The views answer
// through the function they are given; `modalDialogs` owns the requests and the waiting callers.
import { createSignal, onMount, Show, type JSX } from "solid-js";
import { translate } from "../i18n";
import type { OpenAlert, OpenConfirm, OpenPrompt } from "./modalTypes";

export interface FrameProps {
  /** The heading; without it the box has none (its content names it). */
  title?: string;
  /** What assistive technology names the box; the title by default. */
  label?: string;
  /** Classes beside "modal" that size and lay out this dialog's box. */
  class?: string;
  /** Enter outside a button; a focused button keeps Enter for itself. Without it Enter is left alone. */
  onEnter?: () => void;
  onCancel: () => void;
  /** Focuses the box once shown, so that its keys work before anything inside is clicked. */
  takeFocus?: boolean;
  ref?: (box: HTMLDivElement) => void;
  children: JSX.Element;
}

/**
 * Backdrop and box. Key events and mouse presses end at the box, so neither the window's key
 * handler nor the page's delegated handlers act on what lies behind it; Escape and a press on the
 * backdrop cancel.
 */
export function DialogFrame(props: FrameProps) {
  let shown!: HTMLDivElement;
  onMount(() => {
    if (props.takeFocus) shown.focus();
  });
  const keepInside = (box: HTMLDivElement) => {
    shown = box;
    const stop = (event: Event) => event.stopPropagation();
    box.addEventListener("keydown", (event) => {
      event.stopPropagation();
      if (event.key === "Escape") {
        event.preventDefault();
        props.onCancel();
      } else if (props.onEnter && event.key === "Enter" && !event.isComposing && !(event.target instanceof HTMLButtonElement)) {
        event.preventDefault();
        props.onEnter();
      }
    });
    box.addEventListener("keypress", stop);
    box.addEventListener("keyup", stop);
    box.addEventListener("mousedown", stop);
    props.ref?.(box);
  };
  const dismissOutside = (backdrop: HTMLDivElement) => {
    backdrop.addEventListener("mousedown", (event) => {
      if (event.target === backdrop) props.onCancel();
    });
  };
  return (
    <div class="modal-backdrop" ref={dismissOutside}>
      <div
        class={props.class ? `modal ${props.class}` : "modal"}
        role="dialog"
        aria-modal="true"
        aria-label={props.label ?? props.title}
        tabindex="-1"
        ref={keepInside}
      >
        <Show when={props.title !== undefined}>
          <h2>{props.title}</h2>
        </Show>
        {props.children}
      </div>
    </div>
  );
}

// Selects a file name's base, up to its last "."; all of it when no "." follows the first character.
export function selectBase(input: HTMLInputElement): void {
  const dot = input.value.lastIndexOf(".");
  input.setSelectionRange(0, dot > 0 ? dot : input.value.length);
}

/** A text prompt: answers the typed text (never empty) or null. */
export function PromptView(props: { request: OpenPrompt; answer: (text: string | null) => void }) {
  const [text, setText] = createSignal(props.request.defaultValue);
  let input!: HTMLInputElement;
  const submit = () => {
    if (text() !== "") props.answer(text());
  };
  const cancel = () => props.answer(null);
  onMount(() => {
    input.focus();
    selectBase(input);
  });
  return (
    <DialogFrame title={props.request.title} onEnter={submit} onCancel={cancel}>
      <Show when={props.request.label !== undefined}>
        <p>{props.request.label}</p>
      </Show>
      <input
        ref={input}
        class="prompt-input"
        type="text"
        placeholder={props.request.placeholder}
        value={text()}
        onInput={(event) => setText(event.currentTarget.value)}
      />
      <div class="modal-actions">
        <button type="button" onClick={submit}>
          {props.request.okLabel}
        </button>
        <button type="button" class="secondary" onClick={cancel}>
          {translate("common.cancel")}
        </button>
      </div>
    </DialogFrame>
  );
}

/** A yes/no question: answers true or false. */
export function ConfirmView(props: { request: OpenConfirm; answer: (yes: boolean) => void }) {
  return (
    <DialogFrame title={props.request.title} onEnter={() => props.answer(true)} onCancel={() => props.answer(false)} takeFocus>
      <Show when={props.request.message !== undefined}>
        {/* Questions hold blank lines of their own ("…\n\nPermanently delete as administrator?"). */}
        <p class="pre-wrap">{props.request.message}</p>
      </Show>
      <div class="modal-actions">
        <button type="button" classList={{ danger: props.request.danger }} onClick={() => props.answer(true)}>
          {props.request.okLabel}
        </button>
        <button type="button" class="secondary" onClick={() => props.answer(false)}>
          {props.request.cancelLabel}
        </button>
      </div>
    </DialogFrame>
  );
}

/** A message with one button: closes on any of its ways out. */
export function AlertView(props: { request: OpenAlert; close: () => void }) {
  return (
    <DialogFrame title={props.request.title} onEnter={props.close} onCancel={props.close} takeFocus>
      <Show when={props.request.message !== undefined}>
        <p class="pre-wrap">{props.request.message}</p>
      </Show>
      <div class="modal-actions">
        <button type="button" classList={{ danger: props.request.danger }} onClick={() => props.close()}>
          {props.request.okLabel}
        </button>
      </div>
    </DialogFrame>
  );
}
