// The in-place name field of the row being renamed. Enter and leaving the field commit, Escape
// cancels; its keys and clicks stay inside it.
import { onMount } from "solid-js";
import { selectBase } from "../frame/modalViews";
import { translate } from "../i18n";
import { cancelInlineRename, commitInlineRename } from "./fileFlows";

export function RenameField(props: { name: string }) {
  let input!: HTMLInputElement;
  const commit = () => void commitInlineRename(input.value);
  const cancel = () => void cancelInlineRename();
  onMount(() =>
    queueMicrotask(() => {
      input.focus();
      selectBase(input);
    }),
  );
  const keep = (event: Event) => event.stopPropagation();
  return (
    <input
      ref={input}
      class="rename-input"
      type="text"
      spellcheck={false}
      value={props.name}
      title={translate("pane.rename.title")}
      aria-label={translate("pane.rename.title")}
      placeholder={translate("pane.rename.placeholder")}
      on:keydown={(event) => {
        event.stopPropagation();
        if (event.key === "Enter") {
          event.preventDefault();
          commit();
        } else if (event.key === "Escape") {
          event.preventDefault();
          cancel();
        }
      }}
      on:blur={commit}
      on:mousedown={keep}
      on:click={keep}
      on:dblclick={keep}
      on:contextmenu={keep}
    />
  );
}
