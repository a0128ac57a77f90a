// A failed listing in the rows area; a refused permission adds the hint and the settings button.
import { Show } from "solid-js";
import { commandBridge } from "../frame/commandBridge";
import { errorDialog } from "../frame/modalDialogs";
import { errorText, translate } from "../i18n";
import { isPermissionError } from "./paneError";

export function PaneErrorLine(props: { text: string }) {
  const openSettings = () => commandBridge.openPrivacySettings().catch((error) => errorDialog(errorText(error)));
  return (
    <Show when={isPermissionError(props.text)} fallback={<div class="error">{props.text}</div>}>
      <div class="error">
        <div>{translate("pane.error.permission")}</div>
        <div class="pane-error-detail">{props.text}</div>
        <button class="pane-error-btn" onClick={() => void openSettings()}>
          {translate("pane.error.openSettings")}
        </button>
      </div>
    </Show>
  );
}
