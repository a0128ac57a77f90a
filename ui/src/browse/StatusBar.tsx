// The status bar below the panes: entries and selection of the active pane, which pane is active
// and whether hidden files show. Recomputed after every listing or selection change.
import { createMemo, Show, untrack } from "solid-js";
import { rawEntries } from "../frame/navigation";
import { appStore, selectionVersion } from "../frame/store";
import { translate } from "../i18n";
import { statusCounts, statusSizeText } from "./statusText";

export function StatusBar() {
  // Every selection change raises the version after writing the set: the set itself is read
  // untracked, so that one change counts once, not twice.
  const counts = createMemo(() => {
    selectionVersion();
    const pane = appStore.active;
    void appStore[pane].entries;
    return statusCounts(rawEntries(pane, "entries"), untrack(() => appStore[pane].selected));
  });
  const right = () => {
    const hidden = translate(appStore.showHidden ? "status.hiddenOn" : "status.hiddenOff");
    return translate(appStore.active === "left" ? "status.activeLeft" : "status.activeRight", { hidden });
  };
  return (
    <div class="statusbar">
      <span class="status-left">
        {counts().visible}
        {translate("status.items")}
        <Show when={counts().selected > 0}>
          {translate("status.selected", { count: counts().selected, size: statusSizeText(counts().selectedBytes) })}
        </Show>
      </span>
      <span class="status-right">{right()}</span>
    </div>
  );
}
