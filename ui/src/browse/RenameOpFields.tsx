// The fields of the batch rename's operations: list boxes, labelled rows, text and number fields,
// and the field groups of "replace" and "add". Each reports a change through the function it is given.
import { For, Show, type JSX } from "solid-js";
import { translate } from "../i18n";
import type { AddOp, ReplaceOp } from "./renameOps";

export type Choice = [value: string, label: string];

export const kindChoices = (): Choice[] => [
  ["replace", translate("rn.op.replace")],
  ["add", translate("rn.op.add")],
  ["case", translate("rn.op.case")],
  ["setExt", translate("rn.op.ext")],
];
export const scopeChoices = (): Choice[] => [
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
export const caseChoices = (): Choice[] => [
  ["keep", translate("rn.case.none")],
  ["lower", translate("rn.case.lower")],
  ["upper", translate("rn.case.upper")],
  ["title", translate("rn.case.title")],
];

export function Select(props: { value: string; choices: Choice[]; title?: string; onChange: (value: string) => void }) {
  return (
    <select title={props.title} value={props.value} onChange={(event) => props.onChange(event.currentTarget.value)}>
      <For each={props.choices}>{([value, label]) => <option value={value}>{label}</option>}</For>
    </select>
  );
}

export function Row(props: { label: string; children: JSX.Element }) {
  return (
    <div class="rn-row">
      <label>{props.label}</label>
      <div>{props.children}</div>
    </div>
  );
}

export function Text(props: { value: string; title?: string; placeholder?: string; onInput: (value: string) => void }) {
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

export function ReplaceFields(props: { op: ReplaceOp; set: (fields: Partial<ReplaceOp>) => void }) {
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

export function AddFields(props: { op: AddOp; set: (fields: Partial<AddOp>) => void }) {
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
