// The pane's folder as clickable segments, with "↑" to the parent and "←" back in the history.
import { createMemo, For, Show } from "solid-js";
import { appStore, canGoUp, goBack, navigateTo, setActivePane } from "../frame/store";
import type { PaneId } from "../frame/storeTypes";
import { translate } from "../i18n";
import { displayName } from "../frame/displayName";
import { parentFolder, pathSegments } from "./pathText";

export function PathBar(props: { id: PaneId }) {
  const pane = () => appStore[props.id];
  const segments = createMemo(() => pathSegments(pane().cwd, pane().navigationRoot));
  const up = () => {
    const parent = parentFolder(pane().cwd);
    if (parent !== null) void navigateTo(props.id, parent);
  };
  return (
    <div class="path-bar" onMouseDown={() => setActivePane(props.id)}>
      <button class="path-up" title={translate("path.up")} disabled={!canGoUp(props.id)} onClick={up}>
        ↑
      </button>
      <button
        class="path-back"
        title={translate("path.back")}
        disabled={pane().historyIndex <= 0}
        onClick={() => void goBack(props.id)}
      >
        ←
      </button>
      <For each={segments()}>
        {(segment, index) => (
          <>
            {/* The root "/" is its own separator. */}
            <Show when={index() > 0 && segments()[index() - 1].label !== "/"}>
              <span class="sep">/</span>
            </Show>
            <span class="seg" onClick={() => void navigateTo(props.id, segment.path)}>
              {displayName(segment.label)}
            </span>
          </>
        )}
      </For>
    </div>
  );
}
