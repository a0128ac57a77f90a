// The preview part of the synchronisation dialog: the counts per action, the list of every line
// with its badge, and a choice for each conflict of a two-way preview.
import { For, Show } from "solid-js";
import { displayName } from "../frame/displayName";
import { translate } from "../i18n";
import { setConflictChoice } from "./syncFlows";
import { syncCounts, syncDialogState as S, type ConflictSide, type SyncPreviewEntry } from "./syncDialogState";

const badges: Record<string, string> = {
  copy: "sync.actionNew",
  update: "sync.actionChanged",
  delete: "sync.actionDelete",
  left_to_right: "sync.actionLeftToRight",
  right_to_left: "sync.actionRightToLeft",
};

/** The badge text of an action; conflicts and anything unknown read as a conflict. */
export function actionBadge(action: string): string {
  return translate(badges[action] ?? "sync.actionConflict");
}

function Count(props: { count: number; text: string; red?: boolean }) {
  return <li classList={{ "sync-danger": props.red === true && props.count > 0 }}>{props.text}</li>;
}

function Line(props: { entry: SyncPreviewEntry }) {
  const red = () => props.entry.action === "delete" || !(props.entry.action in badges);
  return (
    <li classList={{ "sync-danger": red() }}>
      <span class="sync-details-badge">{actionBadge(props.entry.action)}</span>
      <span class="sync-details-path">{displayName(props.entry.rel) + (props.entry.isDir ? "/" : "")}</span>
      <Show when={props.entry.action === "conflict"}>
        <select
          class="sync-conflict-choice"
          value={S.conflictChoices()[props.entry.rel] ?? "skip"}
          onChange={(event) => setConflictChoice(props.entry.rel, event.currentTarget.value as ConflictSide)}
        >
          <option value="skip">{translate("sync.conflictSkip")}</option>
          <option value="left">{translate("sync.conflictLeft")}</option>
          <option value="right">{translate("sync.conflictRight")}</option>
        </select>
      </Show>
    </li>
  );
}

export function SyncResults() {
  const counts = syncCounts;
  return (
    <Show when={S.ready()}>
      <ul class="modal-list">
        <Show
          when={S.mode() === "twoWay"}
          fallback={
            <>
              <Count count={counts().copy} text={translate("sync.copyCount", { count: counts().copy })} />
              <Count count={counts().update} text={translate("sync.updateCount", { count: counts().update })} />
              <Count count={counts().delete} red text={translate("sync.deleteCount", { count: counts().delete })} />
            </>
          }
        >
          <Count count={counts().leftToRight} text={translate("sync.leftToRightCount", { count: counts().leftToRight })} />
          <Count count={counts().rightToLeft} text={translate("sync.rightToLeftCount", { count: counts().rightToLeft })} />
          <Count count={counts().conflict} red text={translate("sync.conflictCount", { count: counts().conflict })} />
        </Show>
      </ul>
      <Show when={S.items().length > 0} fallback={<p>{translate("sync.upToDate")}</p>}>
        <details class="sync-details">
          <summary>{translate("sync.details")}</summary>
          <ul class="sync-details-list">
            <For each={S.items()}>{(entry) => <Line entry={entry} />}</For>
          </ul>
        </details>
      </Show>
    </Show>
  );
}
