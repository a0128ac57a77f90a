// The modal in which the user picks one of seven protocols before the dialog of its settings.
import { Show, onMount } from "solid-js";
import { DialogFrame } from "../../frame/modalViews";
import { translate } from "../../i18n";
import {
  chooserNext,
  chooserOptions,
  chooserState,
  closeChooser,
  updateChooser,
  type ChooserProtocol,
  type ChooserState,
} from "./protocolChooser";

function ChooserView(props: { state: ChooserState }) {
  let address: HTMLInputElement | undefined;
  onMount(() => address?.focus());
  const heading = () =>
    props.state.webdavUrl === "https://" ? translate("network.addDrive") : translate(`network.title.${props.state.protocol}`);
  const note = (key: string) => <p class="network-storage-note">{translate(key)}</p>;
  return (
    <DialogFrame class="network-storage-modal" title={heading()} label={translate("network.addDrive")} onCancel={closeChooser}>
      <p>{translate("network.chooseProtocol")}</p>
      <label class="network-storage-field">
        <span>{translate("network.protocol")}</span>
        <select
          value={props.state.protocol}
          onChange={(event) => updateChooser({ protocol: event.currentTarget.value as ChooserProtocol })}
        >
          {chooserOptions.map(([value, label]) => (
            <option value={value} selected={value === props.state.protocol}>
              {label()}
            </option>
          ))}
        </select>
      </label>
      <Show when={props.state.protocol === "webdav"} fallback={note(props.state.protocol === "nfs" ? "network.nextNfs" : "network.nextCredentials")}>
        <label class="network-storage-field">
          <span>{translate("network.webdavAddress")}</span>
          <input
            ref={address}
            type="url"
            autocapitalize="off"
            autocorrect="off"
            spellcheck={false}
            placeholder="https://cloud.example.com/remote.php/dav/files/name/"
            value={props.state.webdavUrl}
            onInput={(event) => updateChooser({ webdavUrl: event.currentTarget.value })}
            on:keydown={(event) => {
              if (event.key !== "Enter" || event.isComposing) return;
              event.preventDefault();
              chooserNext();
            }}
          />
        </label>
        {note("network.nextCredentials")}
      </Show>
      <div class="modal-actions">
        <button type="button" onClick={chooserNext}>
          {translate("network.next")}
        </button>
        <button type="button" class="secondary" onClick={closeChooser}>
          {translate("common.cancel")}
        </button>
      </div>
    </DialogFrame>
  );
}

/** Mounted once in the frame; renders while the chooser is open. */
export function NetworkProtocolChooser() {
  return <Show when={chooserState()}>{(state) => <ChooserView state={state()} />}</Show>;
}
