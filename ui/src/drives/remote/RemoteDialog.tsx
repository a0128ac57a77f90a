// The remote-server dialog: the form, or the host-key confirmation of an SFTP server, with the
// error line and the action row. Its keys stay inside; Escape and the backdrop close it unless busy.
import { For, Show, type JSX } from "solid-js";
import { DialogFrame } from "../../frame/modalViews";
import type { RemoteProtocol } from "../profileStores";
import { translate } from "../../i18n";
import { remoteDefaultPorts, remoteProtocolOrder, webdavVendors, type RemoteDialogRecord } from "./remoteForm";
import {
  closeRemoteDialog,
  connectRemote,
  loadRemotePassword,
  remoteDialogState,
  trustAndConnect,
  updateRemoteForm,
} from "./remoteDialogState";

const exampleHosts: Partial<Record<RemoteProtocol, string>> = { smb: "nas.local", webdav: "webdav.example.com" };
const exampleHost = (protocol: RemoteProtocol) => exampleHosts[protocol] ?? "sftp.example.com";

// Every text field: no automatic capitals, corrections or spelling marks.
const plain = { autocapitalize: "off", autocorrect: "off", spellcheck: false } as const;

function Field(props: { label: string; children: JSX.Element }) {
  return (
    <label class="remote-field">
      <span>{props.label}</span>
      {props.children}
    </label>
  );
}

function TextField(props: {
  label: string;
  field: "host" | "port" | "username" | "password" | "path" | "label" | "domain" | "basePath";
  record: RemoteDialogRecord;
  placeholder?: string;
  type?: string;
  autocomplete?: string;
  inputmode?: "numeric";
  onEnter?: () => void;
}) {
  return (
    <Field label={props.label}>
      <input
        {...plain}
        class={`remote-${props.field}`}
        type={props.type ?? "text"}
        autocomplete={props.autocomplete ?? "off"}
        inputmode={props.inputmode}
        placeholder={props.placeholder}
        disabled={props.record.busy}
        value={props.record[props.field]}
        onInput={(event) => updateRemoteForm({ [props.field]: event.currentTarget.value })}
        on:keydown={(event) => {
          if (!props.onEnter || event.key !== "Enter" || event.isComposing) return;
          event.preventDefault();
          props.onEnter();
        }}
      />
    </Field>
  );
}

function FormView(props: { record: RemoteDialogRecord }) {
  const r = () => props.record;
  const isSmb = () => r().protocol === "smb";
  const basePathPlaceholder = () =>
    r().vendor === "nextcloud" || r().vendor === "owncloud" ? `/remote.php/dav/files/${r().username || "name"}` : "/";
  return (
    <div class="remote-form">
      <p>{translate("remote.description")}</p>
      <Field label={translate("remote.protocol")}>
        <select
          class="remote-protocol"
          disabled={r().busy}
          value={r().protocol}
          onChange={(event) => updateRemoteForm({ protocol: event.currentTarget.value as RemoteProtocol })}
        >
          <For each={remoteProtocolOrder}>
            {(protocol) => (
              <option value={protocol} selected={protocol === r().protocol}>
                {translate(`remote.protocol.${protocol}`)}
              </option>
            )}
          </For>
        </select>
      </Field>
      <Show when={r().protocol === "ftp"}>
        <p class="warning">{translate("remote.insecureNote")}</p>
      </Show>
      <Show when={isSmb()}>
        <p class="hint">{translate("remote.smbNote")}</p>
      </Show>
      <TextField label={translate("remote.host")} field="host" record={r()} placeholder={exampleHost(r().protocol)} />
      <Show when={r().protocol === "webdav"}>
        <Field label={translate("remote.vendor")}>
          <select
            class="remote-vendor"
            disabled={r().busy}
            value={r().vendor}
            onChange={(event) => updateRemoteForm({ vendor: event.currentTarget.value })}
          >
            <For each={webdavVendors}>
              {(vendor) => (
                <option value={vendor} selected={vendor === r().vendor}>
                  {translate(`remote.vendor.${vendor}`)}
                </option>
              )}
            </For>
          </select>
        </Field>
        <TextField label={translate("remote.basePath")} field="basePath" record={r()} placeholder={basePathPlaceholder()} />
        <p class="hint">{translate("remote.webdavNote")}</p>
      </Show>
      <TextField
        label={translate("remote.port", { port: remoteDefaultPorts[r().protocol] })}
        field="port"
        record={r()}
        inputmode="numeric"
      />
      <TextField label={translate("remote.username")} field="username" record={r()} autocomplete="username" />
      <TextField
        label={translate("remote.password")}
        field="password"
        record={r()}
        type="password"
        autocomplete="current-password"
        onEnter={() => void connectRemote()}
      />
      <TextField
        label={translate(isSmb() ? "remote.share" : "remote.path")}
        field="path"
        record={r()}
        placeholder={isSmb() ? translate("remote.share") : "/"}
      />
      <Show when={isSmb()}>
        <TextField label={translate("remote.domain")} field="domain" record={r()} placeholder="WORKGROUP" />
      </Show>
      <TextField label={translate("remote.label")} field="label" record={r()} placeholder={r().host || exampleHost(r().protocol)} />
      <label class="remote-check">
        <input
          type="checkbox"
          class="remote-save-password"
          disabled={r().busy}
          checked={r().savePassword}
          onChange={(event) => updateRemoteForm({ savePassword: event.currentTarget.checked })}
        />
        <span>{translate("remote.savePassword")}</span>
      </label>
    </div>
  );
}

function HostKeyView(props: { record: RemoteDialogRecord; fingerprints: string[] }) {
  const host = () => props.record.host.trim();
  return (
    <div class="remote-host-key">
      <Show when={props.record.hostKeyChanged} fallback={<p>{translate("remote.hostKeyPrompt", { host: host() })}</p>}>
        <p class="warning">{translate("remote.hostKeyChangedPrompt", { host: host() })}</p>
      </Show>
      <ul class="fingerprint-list">
        <For each={props.fingerprints}>{(line) => <li>{line}</li>}</For>
      </ul>
      <p class="hint">{translate("remote.hostKeyHint")}</p>
    </div>
  );
}

function DialogView(props: { record: RemoteDialogRecord }) {
  const r = () => props.record;
  const busyLabel = (key: string) => translate(r().busy ? "remote.connecting" : key);
  return (
    <DialogFrame class="remote-modal" title={translate("remote.title")} onCancel={closeRemoteDialog} takeFocus>
      <Show when={r().fingerprints} fallback={<FormView record={r()} />}>
        {(fingerprints) => <HostKeyView record={r()} fingerprints={fingerprints()} />}
      </Show>
      <Show when={r().error !== null}>
        <p class="remote-error pre-wrap">{r().error}</p>
      </Show>
      <div class="modal-actions">
        <Show
          when={r().fingerprints !== null}
          fallback={
            <>
              <button type="button" class="remote-connect" disabled={r().busy} onClick={() => void connectRemote()}>
                {busyLabel("remote.connect")}
              </button>
              <button type="button" class="secondary remote-load-password" disabled={r().busy} onClick={() => void loadRemotePassword()}>
                {translate("remote.loadPassword")}
              </button>
            </>
          }
        >
          <button
            type="button"
            class="remote-trust"
            classList={{ danger: r().hostKeyChanged }}
            disabled={r().busy}
            onClick={() => void trustAndConnect()}
          >
            {busyLabel("remote.hostKeyTrust")}
          </button>
        </Show>
        <button type="button" class="secondary remote-cancel" disabled={r().busy} onClick={closeRemoteDialog}>
          {translate("common.cancel")}
        </button>
      </div>
    </DialogFrame>
  );
}

/** Rendered by the frame; shows itself while the dialog is open. */
export function RemoteDialog() {
  return <Show when={remoteDialogState()}>{(record) => <DialogView record={record()} />}</Show>;
}
