// One operation of the batch rename: its kind, the part of the name it works on and its fields.
// Every change replaces the operation in the list, so the preview follows each keystroke.
import { For, Match, Show, Switch, type JSX } from "solid-js";
import { translate } from "../i18n";
import { addRenameOp, changeRenameOpKind, removeRenameOp, updateRenameOp } from "./batchRename";
import type { AddOp, CaseOp, RenameOp, RenameOpKind, ReplaceOp, SetExtOp } from "./renameOps";

type Choice = [value: string, label: string];

const kindChoices = (): Choice[] => [
  ["replace", translate("rn.op.replace")],
  ["add", translate("rn.op.add")],
  ["case", translate("rn.op.case")],
  ["setExt", translate("rn.op.ext")],
];
const scopeChoices = (): Choice[] => [
  ["full", translate("rn.scope.full")],
  ["base", translate("rn.scope.name")],
  ["ext", translate("rn.scope.ext")],
];
const modeChoices = (): Choice[] => [
  ["all", translate("rn.mode.every")],
  ["first", translate("rn.mode.first")],
  ["last", translate("rn.mode.last")],
  ["start", translate("rn.mode.start")],
  ["end", translate("rn.mode.end")],
];
const numberChoices = (): Choice[] => [
  ["none", translate("rn.num.none")],
  ["before", translate("rn.num.before")],
  ["after", translate("rn.num.after")],
];
const caseChoices = (): Choice[] => [
  ["keep", translate("rn.case.none")],
  ["lower", translate("rn.case.lower")],
  ["upper", translate("rn.case.upper")],
  ["title", translate("rn.case.title")],
];

function Select(props: { value: string; choices: Choice[]; title?: string; onChange: (value: string) => void }) {
  return (
    <select title={props.title} value={props.value} onChange={(event) => props.onChange(event.currentTarget.value)}>
      <For each={props.choices}>{([value, label]) => <option value={value}>{label}</option>}</For>
    </select>
  );
}

function Row(props: { label: string; children: JSX.Element }) {
  return (
    <div class="rn-row">
      <label>{props.label}</label>
      <div>{props.children}</div>
    </div>
  );
}

function Text(props: { value: string; title?: string; placeholder?: string; onInput: (value: string) => void }) {
  return (
    <input
      type="text"
      spellcheck={false}
      title={props.title}
      placeholder={props.placeholder}
      value={props.value}
      onInput={(event) => props.onInput(event.currentTarget.value)}
    />
  );
}

// A field's text read as a number; a text that is no number gives 0.
function NumberField(props: { value: number; title: string; min?: number; max?: number; onInput: (value: number) => void }) {
  return (
    <input
      type="number"
      title={props.title}
      min={props.min}
      max={props.max}
      value={props.value}
      onInput={(event) => {
        const value = Number(event.currentTarget.value);
        props.onInput(Number.isFinite(value) ? value : 0);
      }}
    />
  );
}

function ReplaceFields(props: { op: ReplaceOp; set: (fields: Partial<ReplaceOp>) => void }) {
  return (
    <>
      <Row label={translate("rn.mode")}>
        <Select value={props.op.mode} choices={modeChoices()} onChange={(mode) => props.set({ mode: mode as ReplaceOp["mode"] })} />
      </Row>
      <Row label={translate("rn.replaceLabel")}>
        <Text title={translate("rn.search")} value={props.op.find} onInput={(find) => props.set({ find })} />
      </Row>
      <Row label={translate("rn.withLabel")}>
        <Text
          title={translate("rn.replace")}
          placeholder={translate("rn.counterHint", { n: "{n}" })}
          value={props.op.replace}
          onInput={(replace) => props.set({ replace })}
        />
      </Row>
      <div class="rn-flags">
        <div>
          <label class="chk">
            <input type="checkbox" checked={props.op.caseSensitive} onChange={(e) => props.set({ caseSensitive: e.currentTarget.checked })} />
            {translate("rn.caseSensitive")}
          </label>
          <label class="chk">
            <input type="checkbox" checked={props.op.regex} onChange={(e) => props.set({ regex: e.currentTarget.checked })} />
            {translate("rn.regex")}
          </label>
        </div>
      </div>
    </>
  );
}

function AddFields(props: { op: AddOp; set: (fields: Partial<AddOp>) => void }) {
  return (
    <>
      <Row label={translate("rn.prefix")}>
        <Text value={props.op.prefix} onInput={(prefix) => props.set({ prefix })} />
      </Row>
      <Row label={translate("rn.suffix")}>
        <Text value={props.op.suffix} onInput={(suffix) => props.set({ suffix })} />
      </Row>
      <Row label={translate("rn.number")}>
        <Select
          title={translate("rn.numberPos")}
          value={props.op.numberPos}
          choices={numberChoices()}
          onChange={(numberPos) => props.set({ numberPos: numberPos as AddOp["numberPos"] })}
        />
      </Row>
      <Show when={props.op.numberPos !== "none"}>
        <Row label={translate("rn.startPad")}>
          <NumberField title={translate("rn.startVal")} value={props.op.numberStart} onInput={(numberStart) => props.set({ numberStart })} />
          <NumberField
            title={translate("rn.padding")}
            min={0}
            max={8}
            value={props.op.numberPad}
            onInput={(numberPad) => props.set({ numberPad })}
          />
        </Row>
      </Show>
    </>
  );
}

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
