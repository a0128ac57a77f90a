// The page's four awaitable dialogs. Each kind (prompt, confirm, alert) has one open request and
// one waiting caller; `ModalHost` draws the open ones, prompt below confirm below alert. A second
// request of a kind replaces the shown one and answers the earlier caller at once with the kind's
// cancel answer. Titles, labels and messages are always inserted as text, never as markup.
import { createSignal, Show, type Accessor } from "solid-js";
import { translate } from "../i18n";
import type { AlertRequest, ConfirmRequest, OpenAlert, OpenConfirm, OpenPrompt, PromptRequest } from "./modalTypes";
import { AlertView, ConfirmView, PromptView } from "./modalViews";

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

/** Draws whichever dialogs are open; mounted once by the application frame. */
export function ModalHost() {
  return (
    <>
      <Show when={prompts.open()} keyed>
        {(request) => <PromptView request={request} answer={(text) => prompts.close(request, text)} />}
      </Show>
      <Show when={confirms.open()} keyed>
        {(request) => <ConfirmView request={request} answer={(yes) => confirms.close(request, yes)} />}
      </Show>
      <Show when={alerts.open()} keyed>
        {(request) => <AlertView request={request} close={() => alerts.close(request, undefined)} />}
      </Show>
    </>
  );
}
