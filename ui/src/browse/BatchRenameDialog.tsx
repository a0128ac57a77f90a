// The batch rename dialog: presets above, the operations beside their live preview, the summary
// and the buttons below. Shown while a rename target is set; mounted once by the frame.
import { createMemo, createSignal, Index, Show } from "solid-js";
import { held } from "../frame/keys";
import { DialogFrame } from "../frame/modalViews";
import { errorText, translate } from "../i18n";
import { closeBatchRename, executeBatchRename, renameOps, renameTarget, type RenameTarget } from "./batchRename";
import { RenameOpEditor } from "./RenameOpEditor";
import { RenamePresetsBar } from "./RenamePresetsBar";
import { planBatchRename, planSummary } from "./renamePlan";
import { RenamePreview } from "./RenamePreview";

function RenameView(props: { target: RenameTarget }) {
  const [busy, setBusy] = createSignal(false);
  const [failure, setFailure] = createSignal<string | null>(null);
  const plan = createMemo(() => planBatchRename(props.target.items, renameOps()));
  const summary = createMemo(() => planSummary(plan()));
  const runnable = () => !busy() && !summary().conflicts && summary().changed > 0;
  const run = async () => {
    if (!runnable()) return;
    setFailure(null);
    setBusy(true);
    try {
      const outcome = await executeBatchRename();
      if (!outcome.ok) setFailure(outcome.message ?? translate("common.unknownError"));
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setBusy(false);
      // The pressed button was disabled while the rename ran, which drops the keyboard focus out
      // of the dialog: Escape and ⌘Enter would no longer reach it.
      if (!box.contains(document.activeElement)) box.focus();
    }
  };
  const close = () => {
    if (!busy()) closeBatchRename();
  };
  let box!: HTMLDivElement;
  // ⌘Enter renames from anywhere in the box; a plain Enter stays with the field it is typed in.
  const keepBox = (element: HTMLDivElement) => {
    box = element;
    element.addEventListener("keydown", (event) => {
      if (event.key !== "Enter" || !held(event, "⌘")) return;
      event.preventDefault();
      void run();
    });
  };
  return (
    <DialogFrame class="modal-rename2" onCancel={close} takeFocus ref={keepBox}>
      <RenamePresetsBar />
      <div class="rn-body">
        <div class="rn-ops">
          <Index each={renameOps().ops}>
            {(op, index) => <RenameOpEditor op={op()} index={index} count={renameOps().ops.length} />}
          </Index>
        </div>
        <RenamePreview rows={plan()} />
      </div>
      <Show when={failure()}>
        <div class="rename-error">{failure()}</div>
      </Show>
      <div class="rn-footer">
        <span class="rn-status">
          {translate(summary().conflicts ? "rn.summaryConflicts" : "rn.summary", {
            changed: summary().changed,
            total: summary().total,
          })}
        </span>
        <div class="rn-buttons">
          <button type="button" disabled={busy()} onClick={close}>
            {translate("common.cancel")}
          </button>
          <button type="button" class="primary" disabled={!runnable()} onClick={() => void run()}>
            {translate("rn.do")}
          </button>
        </div>
      </div>
    </DialogFrame>
  );
}

/** The dialog while a rename target is set. */
export function BatchRenameDialog() {
  return (
    <Show when={renameTarget()} keyed>
      {(target) => <RenameView target={target} />}
    </Show>
  );
}
