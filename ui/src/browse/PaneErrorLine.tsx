// A failed listing in the rows area; a refused permission adds the hint that names the folder's
// own permissions as the cause.
import { Show } from "solid-js";
import { translate } from "../i18n";
import { isPermissionError } from "./paneError";

export function PaneErrorLine(props: { text: string }) {
  return (
    <Show when={isPermissionError(props.text)} fallback={<div class="error">{props.text}</div>}>
      <div class="error">
        <div>{translate("pane.error.permission")}</div>
        <div class="pane-error-detail">{props.text}</div>
      </div>
    </Show>
  );
}
