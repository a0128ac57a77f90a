// The synchronisation dialog: profiles, options, the preview and Synchronize. While a preview
// runs the dialog gives way to a small bar, so the window stays usable; it comes back with the
// result.
import { createEffect, For, Show } from "solid-js";
import { DialogFrame } from "../frame/modalViews";
import { syncProfiles } from "../drives/profileStores";
import { appStore } from "../frame/store";
import { translate } from "../i18n";
import { SyncResults } from "./SyncResults";
import {
  applySync,
  closeSyncDialog,
  runSyncPreview,
  setSyncDeleteExtra,
  setSyncIgnoreText,
  setSyncMaxFileSizeMb,
  setSyncMode,
  setSyncVerifyChecksums,
} from "./syncFlows";
import { deleteSyncProfileFromDialog, loadSyncProfileIntoDialog, saveSyncProfileFromDialog } from "./syncProfileFlows";
import { syncActionCount, syncCounts, syncDialogState as S } from "./syncDialogState";

function Check(props: { checked: boolean; onChange: (on: boolean) => void; label: string }) {
  return (
    <label class="sync-option">
      <input type="checkbox" checked={props.checked} onChange={(event) => props.onChange(event.currentTarget.checked)} />
      {props.label}
    </label>
  );
}

function ProfileRow() {
  return (
    <div class="sync-profiles">
      <select
        value={S.loadedProfileId() ?? ""}
        onChange={(event) => {
          const id = event.currentTarget.value;
          if (id) void loadSyncProfileIntoDialog(id);
        }}
      >
        <option value="">{translate("sync.profileSelect")}</option>
        <For each={syncProfiles()}>{(profile) => <option value={profile.id}>{profile.name}</option>}</For>
      </select>
      <button type="button" onClick={() => void saveSyncProfileFromDialog()}>
        {translate("sync.profileSave")}
      </button>
      <Show when={syncProfiles().some((p) => p.id === S.loadedProfileId())}>
        <button type="button" class="danger" onClick={() => void deleteSyncProfileFromDialog()}>
          {translate("common.delete")}
        </button>
      </Show>
    </div>
  );
}

function DeletionChoice() {
  const prompt = () =>
    translate(S.destinationIsNetwork() ? "sync.extrasPromptPermanent" : "sync.extrasPrompt", { count: syncCounts().delete });
  return (
    <>
      <p class="sync-danger">{S.ready() && syncCounts().delete > 0 ? prompt() : translate("sync.deleteExtraHint")}</p>
      <Check checked={S.deleteExtra()} onChange={setSyncDeleteExtra} label={translate("sync.deleteExtra")} />
    </>
  );
}

function SizeLimit() {
  const limited = () => S.maxFileSizeMb() > 0;
  return (
    <details open={limited()}>
      <summary>{translate("sync.maxSizeTitle")}</summary>
      <p class="hint">{translate("sync.maxSizeHelp")}</p>
      <Check checked={limited()} onChange={(on) => setSyncMaxFileSizeMb(on ? 1024 : 0)} label={translate("sync.maxSizeEnable")} />
      <Show when={limited()}>
        <div class="sync-max-size">
          <input
            type="number"
            min="1"
            step="1"
            value={S.maxFileSizeMb()}
            onChange={(event) => setSyncMaxFileSizeMb(event.currentTarget.valueAsNumber)}
          />
          <span>{translate("sync.maxSizeUnit")}</span>
          <button type="button" onClick={() => void runSyncPreview()}>
            {translate("sync.ignoreApply")}
          </button>
        </div>
      </Show>
    </details>
  );
}

function DialogBody() {
  let box!: HTMLDivElement;
  createEffect(() => {
    if (S.target() && !S.busy()) box.focus();
  });
  const canApply = () => !S.busy() && S.ready() && syncActionCount() > 0 && !appStore.job;
  return (
    <DialogFrame title={translate("sync.title")} onCancel={closeSyncDialog} ref={(el) => (box = el)}>
      <p>{translate("sync.summary", { name: S.target()?.srcName ?? "" })}</p>
      <ProfileRow />
      <Check checked={S.mode() === "twoWay"} onChange={(on) => setSyncMode(on ? "twoWay" : "oneWay")} label={translate("sync.twoWay")} />
      <Check checked={S.verifyChecksums()} onChange={setSyncVerifyChecksums} label={translate("sync.verifyChecksums")} />
      <div class="sync-preview-action">
        <p class="hint">{translate("sync.previewHint")}</p>
        <button type="button" onClick={() => void runSyncPreview()}>
          {translate("sync.preview")}
        </button>
      </div>
      <SyncResults />
      <Show when={S.mode() === "oneWay"}>
        <DeletionChoice />
      </Show>
      <details class="sync-ignore">
        <summary>{translate("sync.ignoreTitle")}</summary>
        <p class="hint">{translate("sync.ignoreHelp")}</p>
        <textarea
          rows="4"
          placeholder={translate("sync.ignorePlaceholder")}
          value={S.ignoreText()}
          onInput={(event) => setSyncIgnoreText(event.currentTarget.value)}
        />
        <button type="button" onClick={() => void runSyncPreview()}>
          {translate("sync.ignoreApply")}
        </button>
      </details>
      <SizeLimit />
      <div class="modal-actions">
        <button type="button" disabled={!canApply()} onClick={() => void applySync()}>
          {translate("sync.start")}
        </button>
        <button type="button" class="secondary" onClick={closeSyncDialog}>
          {translate("common.cancel")}
        </button>
      </div>
    </DialogFrame>
  );
}

export function SyncDialog() {
  return (
    <Show when={S.target()}>
      <Show
        when={!S.busy()}
        fallback={
          <div class="sync-background-status" role="status">
            <span class="spinner" title={translate("sync.preparing")} />
            <span>{translate("sync.preparingBackground")}</span>
            <button type="button" onClick={closeSyncDialog}>
              {translate("common.cancel")}
            </button>
          </div>
        }
      >
        <DialogBody />
      </Show>
    </Show>
  );
}
