// The question about destinations that exist already: overwrite them, keep both, skip them or
// cancel the whole copy. Escape and a click beside the box cancel.
import { For, onMount, Show } from "solid-js";
import { displayName } from "../frame/displayName";
import { DialogFrame } from "../frame/modalViews";
import { translate } from "../i18n";
import { answerConflict, conflictQuestion, type ConflictQuestion } from "./conflictQuestion";

function QuestionView(props: { question: ConflictQuestion }) {
  let box!: HTMLDivElement;
  onMount(() => box.focus());
  const more = () => props.question.count - props.question.sample.length;
  return (
    <DialogFrame title={translate("conflict.title")} onCancel={() => answerConflict("cancel")} ref={(el) => (box = el)}>
      <p>
        {props.question.count === 1
          ? translate("conflict.oneExists")
          : translate("conflict.manyExists", { count: props.question.count })}
      </p>
      <ul class="modal-list">
        <For each={props.question.sample}>{(name) => <li>{displayName(name)}</li>}</For>
        <Show when={more() > 0}>
          <li>{translate("conflict.more", { count: more() })}</li>
        </Show>
      </ul>
      <div class="modal-actions">
        <button type="button" onClick={() => answerConflict("overwrite")}>
          {translate("conflict.overwrite")}
        </button>
        <button type="button" onClick={() => answerConflict("rename")}>
          {translate("conflict.keepBoth")}
        </button>
        <button type="button" onClick={() => answerConflict("skip")}>
          {translate("conflict.skip")}
        </button>
        <button type="button" class="secondary" onClick={() => answerConflict("cancel")}>
          {translate("common.cancel")}
        </button>
      </div>
    </DialogFrame>
  );
}

export function ConflictDialog() {
  return (
    <Show when={conflictQuestion()} keyed>
      {(question) => <QuestionView question={question} />}
    </Show>
  );
}
