// The NFS dialog: server, export and mount options, the security explanations with the consent
// box, and the native error in place. Escape and the backdrop close it unless busy.
import { For, Show, onMount, type JSX } from "solid-js";
import { DialogFrame } from "../../frame/modalViews";
import { translate } from "../../i18n";
import {
  closeNfsDialog,
  isKerberos,
  nfsDialogState,
  nfsSecurityOptions,
  nfsTransportOptions,
  nfsVersionOptions,
  submitNfsDialog,
  updateNfsDialog,
  type NfsDialogState,
  type NfsRequest,
} from "./nfsDialogState";

// Every text field: no automatic capitals, corrections or spelling marks.
const plain = { autocapitalize: "off", autocorrect: "off", spellcheck: false } as const;

function Field(props: { label: string; children: JSX.Element }) {
  return (
    <label class="nfs-field">
      <span>{props.label}</span>
      {props.children}
    </label>
  );
}

type TextKey = "host" | "path" | "realm" | "label";

function TextField(props: {
  field: TextKey;
  state: NfsDialogState;
  placeholder: string;
  ref?: (input: HTMLInputElement) => void;
  onEnter?: () => void;
}) {
  return (
    <Field label={translate(`nfs.${props.field}`)}>
      <input
        {...plain}
        ref={props.ref}
        class={`prompt-input nfs-${props.field}`}
        type="text"
        autocomplete="off"
        placeholder={props.placeholder}
        disabled={props.state.busy}
        value={props.state[props.field]}
        onInput={(event) => updateNfsDialog({ [props.field]: event.currentTarget.value })}
        on:keydown={(event) => {
          if (!props.onEnter || event.key !== "Enter" || event.isComposing) return;
          event.preventDefault();
          props.onEnter();
        }}
      />
    </Field>
  );
}

function Choice<K extends "version" | "security" | "transport">(props: {
  field: K;
  options: readonly NfsRequest[K][];
  state: NfsDialogState;
}) {
  return (
    <Field label={translate(`nfs.${props.field}`)}>
      <select
        class={`nfs-${props.field}`}
        disabled={props.state.busy}
        value={props.state[props.field]}
        onChange={(event) => updateNfsDialog({ [props.field]: event.currentTarget.value } as Partial<NfsRequest>)}
      >
        <For each={props.options}>
          {(option) => (
            <option value={option} selected={option === props.state[props.field]}>
              {translate(`nfs.${props.field}.${option}`)}
            </option>
          )}
        </For>
      </select>
    </Field>
  );
}

function Check(props: { checked: boolean; disabled: boolean; label: string; class: string; onChange: (on: boolean) => void }) {
  return (
    <label class={`nfs-check ${props.class}`}>
      <input
        type="checkbox"
        checked={props.checked}
        disabled={props.disabled}
        onChange={(event) => props.onChange(event.currentTarget.checked)}
      />
      <span>{props.label}</span>
    </label>
  );
}

function Form(props: { state: NfsDialogState }) {
  const s = () => props.state;
  let host!: HTMLInputElement;
  onMount(() => host.focus());
  return (
    <div class="nfs-form">
      <TextField field="host" state={s()} placeholder="192.168.1.10" ref={(input) => (host = input)} />
      <TextField field="path" state={s()} placeholder="/export/daten" onEnter={() => void submitNfsDialog()} />
      <Choice field="version" options={nfsVersionOptions} state={s()} />
      <Choice field="security" options={nfsSecurityOptions} state={s()} />
      <Show when={isKerberos(s().security)}>
        <TextField field="realm" state={s()} placeholder="EXAMPLE.COM" />
        <p class="hint nfs-realm-hint">{translate("nfs.realmHint")}</p>
      </Show>
      <Choice field="transport" options={nfsTransportOptions} state={s()} />
      <TextField field="label" state={s()} placeholder={s().host === "" ? "nfs-freigabe" : s().host} />
      <Check
        class="nfs-no-locks"
        checked={s().noLocks}
        disabled={s().busy}
        label={translate("nfs.noLocks")}
        onChange={(on) => updateNfsDialog({ noLocks: on })}
      />
      <p class="hint">{translate("nfs.noLocksHint")}</p>
      <Show when={s().security !== "krb5p"}>
        <p class="nfs-warning">{translate(isKerberos(s().security) ? "nfs.kerberosPlainNote" : "nfs.insecureNote")}</p>
        <Check
          class="nfs-accept-insecure"
          checked={s().allowInsecure}
          disabled={s().busy}
          label={translate("nfs.acceptInsecure")}
          onChange={(on) => updateNfsDialog({ allowInsecure: on })}
        />
      </Show>
      <p class="hint">{translate("nfs.privilegedPortHint")}</p>
      <Show when={s().error !== null}>
        <p class="error pre-wrap nfs-error">{s().error}</p>
      </Show>
      <div class="modal-actions">
        <button type="button" class="nfs-connect" disabled={s().busy} onClick={() => void submitNfsDialog()}>
          {translate(s().busy ? "nfs.connecting" : "nfs.connect")}
        </button>
        <button type="button" class="secondary" disabled={s().busy} onClick={closeNfsDialog}>
          {translate("common.cancel")}
        </button>
      </div>
    </div>
  );
}

export function NfsDialog() {
  return (
    <Show when={nfsDialogState()}>
      {(state) => (
        <DialogFrame title={translate("nfs.title")} onCancel={closeNfsDialog}>
          <Form state={state()} />
        </DialogFrame>
      )}
    </Show>
  );
}
