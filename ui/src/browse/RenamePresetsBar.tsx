// The batch rename's presets: choosing one applies a copy of its list, "Save…" names the current
// list, and a preset chosen for deletion goes after a confirmation.
import { createSignal, For, Show } from "solid-js";
import { confirmDialog } from "../frame/modalDialogs";
import { translate } from "../i18n";
import { applyRenamePreset, deleteRenamePreset, renamePresets, saveRenamePreset } from "./batchRename";

/** Load, save and delete named operation lists. */
export function RenamePresetsBar() {
  const [naming, setNaming] = createSignal(false);
  const [name, setName] = createSignal("");
  let field: HTMLInputElement | undefined;
  const save = () => {
    if (name().trim() === "") return;
    saveRenamePreset(name());
    setNaming(false);
  };
  const askToDelete = async (preset: string) => {
    const agreed = await confirmDialog({
      title: translate("rn.preset.deleteConfirm", { name: preset }),
      danger: true,
      okLabel: translate("common.delete"),
    });
    if (agreed) deleteRenamePreset(preset);
  };
  return (
    <div class="rn-presets">
      <label>{translate("rn.preset.label")}</label>
      <select
        title={translate("rn.preset.load")}
        onChange={(event) => {
          const chosen = event.currentTarget.value;
          event.currentTarget.value = "";
          if (chosen !== "") applyRenamePreset(chosen);
        }}
      >
        <option value="">{translate("rn.preset.choose")}</option>
        <For each={renamePresets()}>{(preset) => <option value={preset.name}>{preset.name}</option>}</For>
      </select>
      <Show
        when={naming()}
        fallback={
          <button
            type="button"
            title={translate("rn.preset.saveTitle")}
            onClick={() => {
              setName("");
              setNaming(true);
              field?.focus();
            }}
          >
            {translate("rn.preset.save")}
          </button>
        }
      >
        <input
          ref={(element) => {
            field = element;
            queueMicrotask(() => element.focus());
          }}
          type="text"
          placeholder={translate("rn.preset.nameLabel")}
          title={translate("rn.preset.nameLabel")}
          value={name()}
          onInput={(event) => setName(event.currentTarget.value)}
          on:keydown={(event) => {
            if (event.key === "Enter" && !event.isComposing) {
              event.preventDefault();
              save();
            }
          }}
        />
        <button type="button" disabled={name().trim() === ""} onClick={save}>
          {translate("common.ok")}
        </button>
        <button type="button" onClick={() => setNaming(false)}>
          {translate("common.cancel")}
        </button>
      </Show>
      <Show when={renamePresets().length > 0}>
        <select
          title={translate("rn.preset.deleteTitle")}
          onChange={(event) => {
            const chosen = event.currentTarget.value;
            event.currentTarget.value = "";
            if (chosen !== "") void askToDelete(chosen);
          }}
        >
          <option value="">{translate("rn.preset.delete")}</option>
          <For each={renamePresets()}>{(preset) => <option value={preset.name}>{preset.name}</option>}</For>
        </select>
      </Show>
    </div>
  );
}
