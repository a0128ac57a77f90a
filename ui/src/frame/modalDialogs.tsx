// The page's four awaitable dialogs. Each kind (prompt, confirm, alert) has one open request and
// one waiting caller; `ModalHost` draws the open ones, prompt below confirm below alert. A second
// request of a kind replaces the shown one and answers the earlier caller at once with the kind's
// cancel answer. Titles, labels and messages are always inserted as text, never as markup.
import { createSignal, onMount, Show, type Accessor, type JSX } from "solid-js";
import { translate } from "../i18n";

export interface PromptRequest {
  title: string;
  label?: string;
  defaultValue?: string;
  placeholder?: string;
  okLabel?: string;
}

export interface ConfirmRequest {
  title: string;
  message?: string;
  okLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
}

export interface AlertRequest {
  title: string;
  message?: string;
  okLabel?: string;
  danger?: boolean;
}

type Filled<T, K extends keyof T> = T & Required<Pick<T, K>>;
type OpenPrompt = Filled<PromptRequest, "defaultValue" | "okLabel">;
type OpenConfirm = Filled<ConfirmRequest, "okLabel" | "cancelLabel" | "danger">;
type OpenAlert = Filled<AlertRequest, "okLabel" | "danger">;

interface DialogSlot<R, A> {
  open: Accessor<R | null>;
  request(filled: R): Promise<A>;
  /** Answers the caller of `shown` and closes it; a request no longer shown is left alone. */
  close(shown: R, answer: A): void;
}

function createSlot<R, A>(cancelAnswer: A): DialogSlot<R, A> {
  const [open, setOpen] = createSignal<R | null>(null);
  let waiting: ((answer: A) => void) | null = null;
  return {
    open,
    request(filled) {
      const earlier = waiting;
      return new Promise<A>((resolve) => {
        waiting = resolve;
        setOpen(() => filled);
        earlier?.(cancelAnswer);
      });
    },
    close(shown, answer) {
      if (open() !== shown) return; // a late second answer (a key and a click) changes nothing
      const resolve = waiting;
      waiting = null;
      setOpen(null);
      resolve?.(answer);
    },
  };
}

const prompts = createSlot<OpenPrompt, string | null>(null);
const confirms = createSlot<OpenConfirm, boolean>(false);
const alerts = createSlot<OpenAlert, void>(undefined);

/** Asks for a text; answers it as typed, or null when cancelled. */
export function promptDialog(request: PromptRequest): Promise<string | null> {
  return prompts.request({ ...request, defaultValue: request.defaultValue ?? "", okLabel: request.okLabel ?? "OK" });
}

/** Asks yes or no; answers true for OK, false for cancel. */
export function confirmDialog(request: ConfirmRequest): Promise<boolean> {
  return confirms.request({
    ...request,
    okLabel: request.okLabel ?? "OK",
    cancelLabel: request.cancelLabel ?? translate("common.cancel"),
    danger: request.danger ?? false,
  });
}

/** Shows a message; completes when it is closed. */
export function alertDialog(request: AlertRequest): Promise<void> {
  return alerts.request({ ...request, okLabel: request.okLabel ?? "OK", danger: request.danger ?? false });
}

/** Shows a failure text unchanged under the title "common.errorTitle", with a danger button. */
export function errorDialog(message: string): Promise<void> {
  return alertDialog({ title: translate("common.errorTitle"), message, danger: true });
}

interface FrameProps {
  title: string;
  /** Enter outside a button; a focused button keeps Enter for itself. */
  onEnter: () => void;
  onCancel: () => void;
  ref?: (box: HTMLDivElement) => void;
  children: JSX.Element;
}

// Backdrop and box. Key events end at the box, so the window's key handler never sees them.
function DialogFrame(props: FrameProps) {
  const keepKeys = (box: HTMLDivElement) => {
    const stop = (event: Event) => event.stopPropagation();
    box.addEventListener("keydown", (event) => {
      event.stopPropagation();
      if (event.key === "Escape") {
        event.preventDefault();
        props.onCancel();
      } else if (event.key === "Enter" && !event.isComposing && !(event.target instanceof HTMLButtonElement)) {
        event.preventDefault();
        props.onEnter();
      }
    });
    box.addEventListener("keypress", stop);
    box.addEventListener("keyup", stop);
    props.ref?.(box);
  };
  const dismissOutside = (backdrop: HTMLDivElement) => {
    backdrop.addEventListener("mousedown", (event) => {
      if (event.target === backdrop) props.onCancel();
    });
  };
  return (
    <div class="modal-backdrop" ref={dismissOutside}>
      <div class="modal" role="dialog" aria-modal="true" aria-label={props.title} tabindex="-1" ref={keepKeys}>
        <h2>{props.title}</h2>
        {props.children}
      </div>
    </div>
  );
}

// Selects a file name's base, up to its last "."; all of it when no "." follows the first character.
function selectBase(input: HTMLInputElement): void {
  const dot = input.value.lastIndexOf(".");
  input.setSelectionRange(0, dot > 0 ? dot : input.value.length);
}

function PromptView(props: { request: OpenPrompt }) {
  const [text, setText] = createSignal(props.request.defaultValue);
  let input!: HTMLInputElement;
  const submit = () => {
    if (text() !== "") prompts.close(props.request, text());
  };
  const cancel = () => prompts.close(props.request, null);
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

function ConfirmView(props: { request: OpenConfirm }) {
  let box!: HTMLDivElement;
  const answer = (yes: boolean) => confirms.close(props.request, yes);
  onMount(() => box.focus());
  return (
    <DialogFrame title={props.request.title} onEnter={() => answer(true)} onCancel={() => answer(false)} ref={(el) => (box = el)}>
      <Show when={props.request.message !== undefined}>
        <p>{props.request.message}</p>
      </Show>
      <div class="modal-actions">
        <button type="button" classList={{ danger: props.request.danger }} onClick={() => answer(true)}>
          {props.request.okLabel}
        </button>
        <button type="button" class="secondary" onClick={() => answer(false)}>
          {props.request.cancelLabel}
        </button>
      </div>
    </DialogFrame>
  );
}

function AlertView(props: { request: OpenAlert }) {
  let box!: HTMLDivElement;
  const close = () => alerts.close(props.request, undefined);
  onMount(() => box.focus());
  return (
    <DialogFrame title={props.request.title} onEnter={close} onCancel={close} ref={(el) => (box = el)}>
      <Show when={props.request.message !== undefined}>
        <p class="pre-wrap">{props.request.message}</p>
      </Show>
      <div class="modal-actions">
        <button type="button" classList={{ danger: props.request.danger }} onClick={close}>
          {props.request.okLabel}
        </button>
      </div>
    </DialogFrame>
  );
}

/** Draws whichever dialogs are open; mounted once by the application frame. */
export function ModalHost() {
  return (
    <>
      <Show when={prompts.open()} keyed>
        {(request) => <PromptView request={request} />}
      </Show>
      <Show when={confirms.open()} keyed>
        {(request) => <ConfirmView request={request} />}
      </Show>
      <Show when={alerts.open()} keyed>
        {(request) => <AlertView request={request} />}
      </Show>
    </>
  );
}
