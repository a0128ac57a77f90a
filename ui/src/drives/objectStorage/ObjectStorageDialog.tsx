// The object-storage dialog: one S3 or Swift profile and its secret, with Save, Delete and Cancel.
import { Show, type JSX } from "solid-js";
import { DialogFrame } from "../../frame/modalViews";
import { translate } from "../../i18n";
import type { ObjectStorageProfile } from "../profileStores";
import {
  chooseKeystoneVersion,
  closeObjectStorageDialog,
  deleteObjectStorageDialog,
  editedObjectProfile,
  objectSecretInput,
  objectSecretStored,
  saveObjectStorageDialog,
  setObjectSecretInput,
  updateObjectProfile,
} from "./objectStorageDialogState";

type TextKey = "name" | "endpoint" | "accessKey" | "region" | "username" | "swiftProject" | "swiftIdentityPath" | "swiftUserDomain" | "swiftProjectDomain" | "container";

function Field(props: { label: string; wide?: boolean; children: JSX.Element }) {
  return (
    <label classList={{ "object-field": true, wide: props.wide === true }}>
      <span>{props.label}</span>
      {props.children}
    </label>
  );
}

function TextInput(props: { p: ObjectStorageProfile; field: TextKey; label: string; wide?: boolean; placeholder?: string }) {
  return (
    <Field label={props.label} wide={props.wide}>
      <input
        type="text"
        class={`object-${props.field}`}
        autocapitalize="off"
        autocorrect="off"
        spellcheck={false}
        placeholder={props.placeholder}
        value={props.p[props.field]}
        onInput={(event) => updateObjectProfile({ [props.field]: event.currentTarget.value })}
      />
    </Field>
  );
}

function ProfileView(props: { p: ObjectStorageProfile }) {
  const p = () => props.p;
  const s3 = () => p().protocol === "s3";
  const v3 = () => p().swiftAuthVersion === "v3";
  return (
    <DialogFrame
      class="object-profile-modal"
      title={translate(p().name.trim() !== "" ? "object.profile" : "object.add")}
      onCancel={closeObjectStorageDialog}
      takeFocus
    >
      <p>{translate("object.intro")}</p>
      <div class="object-profile-grid">
        <TextInput p={p()} field="name" label={translate("object.name")} />
        <Field label={translate("object.protocol")}>
          <select class="object-protocol" onChange={(event) => updateObjectProfile({ protocol: event.currentTarget.value as "s3" | "swift" })}>
            <option value="s3" selected={s3()}>
              S3
            </option>
            <option value="swift" selected={!s3()}>
              OpenStack Swift
            </option>
          </select>
        </Field>
        <TextInput
          p={p()}
          field="endpoint"
          wide
          label={translate(s3() ? "object.s3Endpoint" : "object.swiftEndpoint")}
          placeholder={s3() ? "https://s3.eu-central-1.example.com" : "https://identity.example.com:5000"}
        />
        <Show
          when={s3()}
          fallback={
            <>
              <Field label={translate("object.keystoneVersion")}>
                <select class="object-keystone" onChange={(event) => chooseKeystoneVersion(event.currentTarget.value === "v2" ? "v2" : "v3")}>
                  <option value="v3" selected={v3()}>
                    Keystone v3
                  </option>
                  <option value="v2" selected={!v3()}>
                    Keystone v2 (Legacy)
                  </option>
                </select>
              </Field>
              <TextInput p={p()} field="username" label={translate("object.username")} />
              <TextInput p={p()} field="swiftProject" label={translate(v3() ? "object.project" : "object.tenant")} />
              <TextInput p={p()} field="region" label={translate("object.region")} />
              <TextInput p={p()} field="swiftIdentityPath" label={translate("object.keystonePath")} />
              <Show when={v3()}>
                <TextInput p={p()} field="swiftUserDomain" label={translate("object.userDomain")} />
                <TextInput p={p()} field="swiftProjectDomain" label={translate("object.projectDomain")} />
              </Show>
            </>
          }
        >
          <TextInput p={p()} field="accessKey" label="Access Key" />
          <TextInput p={p()} field="region" label={translate("object.region")} />
        </Show>
        <TextInput p={p()} field="container" label={translate("object.containerBucket")} placeholder={translate("object.allContainers")} />
        <Field label={translate("object.parallelTransfers")}>
          <select
            class="object-parallel"
            onChange={(event) => updateObjectProfile({ parallelTransfers: event.currentTarget.value === "4" ? 4 : 1 })}
          >
            <option value="1" selected={p().parallelTransfers !== 4}>
              {translate("object.parallelTransfersSafe")}
            </option>
            <option value="4" selected={p().parallelTransfers === 4}>
              {translate("object.parallelTransfersFast")}
            </option>
          </select>
          <small class="hint">{translate("object.parallelTransfersHint")}</small>
        </Field>
        <Field label={translate(s3() ? "object.s3Secret" : "object.swiftPassword")}>
          <input
            type="password"
            class="object-secret"
            autocapitalize="off"
            autocorrect="off"
            spellcheck={false}
            autocomplete="new-password"
            placeholder={translate(objectSecretStored() ? "object.secretStoredKeep" : "object.secretWillStore")}
            value={objectSecretInput()}
            onInput={(event) => setObjectSecretInput(event.currentTarget.value)}
          />
          <small classList={{ "object-secret-status": true, missing: !objectSecretStored() }}>
            {translate(objectSecretStored() ? "object.secretStored" : "object.secretMissing")}
          </small>
        </Field>
        <Show when={s3()}>
          <label class="object-profile-toggle wide">
            <input
              type="checkbox"
              class="object-path-style"
              checked={p().pathStyle}
              onChange={(event) => updateObjectProfile({ pathStyle: event.currentTarget.checked })}
            />
            <span>{translate("object.pathStyle")}</span>
          </label>
        </Show>
      </div>
      <div class="modal-actions">
        <Show when={p().name.trim() !== ""}>
          <button type="button" class="danger object-delete" onClick={() => void deleteObjectStorageDialog()}>
            {translate("common.delete")}
          </button>
        </Show>
        <button type="button" class="object-save" onClick={() => void saveObjectStorageDialog()}>
          {translate("common.save")}
        </button>
        <button type="button" class="secondary object-cancel" onClick={closeObjectStorageDialog}>
          {translate("common.cancel")}
        </button>
      </div>
    </DialogFrame>
  );
}

/** Always in the frame; shows itself while a profile is open. */
export function ObjectStorageDialog() {
  return <Show when={editedObjectProfile()}>{(p) => <ProfileView p={p()} />}</Show>;
}
