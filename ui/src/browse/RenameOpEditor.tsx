// One operation of the batch rename: its kind, the part of the name it works on and its fields.
// Every change replaces the operation in the list, so the preview follows each keystroke.
import { Match, Show, Switch } from "solid-js";
import { translate } from "../i18n";
import { addRenameOp, changeRenameOpKind, removeRenameOp, updateRenameOp } from "./batchRename";
import { AddFields, caseChoices, kindChoices, ReplaceFields, Row, scopeChoices, Select, Text } from "./RenameOpFields";
import type { AddOp, CaseOp, RenameOp, RenameOpKind, ReplaceOp, SetExtOp } from "./renameOps";

/** The editor of the operation at `index` of a list of `count`. */
export function RenameOpEditor(props: { op: RenameOp; index: number; count: number }) {
  const set = (fields: Partial<RenameOp>) => updateRenameOp(props.index, fields);
  return (
    <div class="rn-op">
      <div class="rn-op-head">
        <label>{translate("rn.op.label")}</label>
        <Select
          title={translate("rn.op.title")}
          value={props.op.kind}
          choices={kindChoices()}
          onChange={(kind) => changeRenameOpKind(props.index, kind as RenameOpKind)}
        />
        <div class="rn-op-actions">
          <Show when={props.count > 1}>
            <button type="button" class="rn-iconbtn" title={translate("rn.op.remove")} onClick={() => removeRenameOp(props.index)}>
              −
            </button>
          </Show>
          <Show when={props.index === props.count - 1}>
            <button type="button" class="rn-iconbtn" title={translate("rn.op.add2")} onClick={() => addRenameOp("replace")}>
              +
            </button>
          </Show>
        </div>
      </div>
      <Show when={props.op.kind !== "setExt"}>
        <Row label={translate("rn.applyFor")}>
          <Select
            value={(props.op as { scope: string }).scope}
            choices={scopeChoices()}
            onChange={(scope) => set({ scope } as Partial<RenameOp>)}
          />
        </Row>
      </Show>
      <Switch>
        <Match when={props.op.kind === "replace"}>
          <ReplaceFields op={props.op as ReplaceOp} set={set} />
        </Match>
        <Match when={props.op.kind === "add"}>
          <AddFields op={props.op as AddOp} set={set} />
        </Match>
        <Match when={props.op.kind === "case"}>
          <Row label={translate("rn.case")}>
            <Select
              value={(props.op as CaseOp).caseMode}
              choices={caseChoices()}
              onChange={(caseMode) => set({ caseMode } as Partial<CaseOp>)}
            />
          </Row>
        </Match>
        <Match when={props.op.kind === "setExt"}>
          <Row label={translate("rn.newExt")}>
            <Text
              title={translate("rn.newExtTitle")}
              placeholder={translate("rn.newExtPh")}
              value={(props.op as SetExtOp).ext}
              onInput={(ext) => set({ ext } as Partial<SetExtOp>)}
            />
          </Row>
        </Match>
      </Switch>
    </div>
  );
}
