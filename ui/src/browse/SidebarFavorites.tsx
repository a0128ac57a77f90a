// The sidebar's favourites: the header with "＋", one row per favourite with its rename field,
// and the reordering by drag.
import { For, onMount, Show } from "solid-js";
import { canonicalPath } from "../frame/navigation";
import { displayName } from "../frame/displayName";
import { alertDialog } from "../frame/modalDialogs";
import { appStore } from "../frame/store";
import { translate } from "../i18n";
import { addFavorite, moveFavorite, renameFavorite } from "./favoriteEdits";
import type { SidebarModel } from "./sidebarModel";

const FAV_TYPE = "application/x-fav-idx";

/** Adds the active pane's folder at the end; a folder already there only gets the notice. */
export async function addCurrentFolder(model: SidebarModel): Promise<void> {
  const outcome = addFavorite(model.favorites(), appStore[appStore.active].cwd);
  if (outcome.kind === "added") return model.saveFavoriteList(outcome.list);
  if (outcome.kind === "exists") {
    await alertDialog({
      title: translate("sidebar.favorites"),
      message: translate("sidebar.alreadyFav", { name: displayName(outcome.name) }),
    });
  }
}

/** Starts editing the name of the favourite at `index`. */
export function startRename(model: SidebarModel, index: number): void {
  const favorite = model.favorites()[index];
  if (!favorite) return;
  model.setRenameText(favorite.name);
  model.setRenaming(index);
}

// The name field: Enter or leaving it commits once, Escape leaves the name as it was.
function FavoriteRenameField(props: { model: SidebarModel; index: number }) {
  let input!: HTMLInputElement;
  const model = props.model;
  const finish = (commit: boolean) => {
    if (model.renaming() !== props.index) return;
    model.setRenaming(null);
    const next = commit ? renameFavorite(model.favorites(), props.index, model.renameText()) : null;
    if (next) void model.saveFavoriteList(next);
  };
  // The name is selected, so that typing replaces it.
  onMount(() =>
    queueMicrotask(() => {
      input.focus();
      input.select();
    }),
  );
  const keep = (event: Event) => event.stopPropagation();
  return (
    <input
      ref={input}
      class="sb-edit"
      type="text"
      autofocus
      spellcheck={false}
      title={translate("sidebar.renameFav")}
      value={model.renameText()}
      on:input={(event) => model.setRenameText(event.currentTarget.value)}
      on:keydown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter") {
          event.preventDefault();
          finish(true);
        } else if (event.key === "Escape") {
          event.preventDefault();
          finish(false);
        }
      }}
      on:blur={() => finish(true)}
      on:click={keep}
      on:dblclick={keep}
      on:mousedown={keep}
    />
  );
}

export function SidebarFavorites(props: { model: SidebarModel }) {
  const model = props.model;
  const cwd = () => canonicalPath(appStore[appStore.active].cwd);
  const endDrag = () => {
    model.setDragSource(null);
    model.setDropTarget(null);
  };
  return (
    <>
      <div class="sb-section">
        <span>{translate("sidebar.favorites")}</span>
        <button class="sb-add" title={translate("sidebar.addCurrent")} onClick={() => void addCurrentFolder(model)}>
          {"\uFF0B"}
        </button>
      </div>
      <For each={model.favorites()}>
        {(favorite, index) => {
          const editing = () => model.renaming() === index();
          const over = (event: DragEvent) => {
            if (model.dragSource() === null) return;
            event.preventDefault();
            if (event.dataTransfer) event.dataTransfer.dropEffect = "move";
            model.setDropTarget(index());
          };
          return (
            <div
              class="sb-item"
              classList={{ active: cwd() !== "" && cwd() === canonicalPath(favorite.path), "drop-target": model.dropTarget() === index() }}
              title={displayName(favorite.path)}
              draggable={!editing()}
              onClick={() => {
                if (!editing()) model.openFavorite(index());
              }}
              onDblClick={() => startRename(model, index())}
              onContextMenu={(event) => {
                event.preventDefault();
                model.openFavoriteMenu(index(), { x: event.clientX, y: event.clientY });
              }}
              onDragStart={(event) => {
                model.setDragSource(index());
                event.dataTransfer?.setData(FAV_TYPE, String(index()));
                if (event.dataTransfer) event.dataTransfer.effectAllowed = "move";
              }}
              onDragEnter={over}
              onDragOver={over}
              onDragLeave={() => {
                if (model.dropTarget() === index()) model.setDropTarget(null);
              }}
              onDrop={(event) => {
                event.preventDefault();
                event.stopPropagation();
                const next = moveFavorite(model.favorites(), model.dragSource(), index());
                endDrag();
                if (next) void model.saveFavoriteList(next);
              }}
              onDragEnd={endDrag}
            >
              <span class="sb-icon">{favorite.icon}</span>
              <Show when={editing()} fallback={<span class="sb-label">{displayName(favorite.name)}</span>}>
                <FavoriteRenameField model={model} index={index()} />
              </Show>
            </div>
          );
        }}
      </For>
    </>
  );
}
