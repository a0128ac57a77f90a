// The pane's name filter: typing filters at once, Escape clears it, "🔎" opens the recursive search.
import { createEffect, on, Show } from "solid-js";
import { appStore, filterFocusRequest, setActivePane, setFilter } from "../frame/store";
import type { PaneId } from "../frame/storeTypes";
import { translate } from "../i18n";
import { openSearch } from "./search";

export function FilterBar(props: { id: PaneId }) {
  let input!: HTMLInputElement;
  createEffect(
    on(
      filterFocusRequest,
      (request) => {
        if (request?.pane !== props.id) return;
        input.focus();
        input.select();
      },
      { defer: true },
    ),
  );
  // The field's keys are its own: the window's key handler never sees them.
  const onKeyDown = (event: KeyboardEvent) => {
    event.stopPropagation();
    if (event.key === "Escape") {
      event.preventDefault();
      setFilter(props.id, "");
      input.blur();
    } else if (event.key === "Enter") {
      event.preventDefault();
      input.blur();
    }
  };
  return (
    <div class="filter-bar">
      <span class="filter-icon">🔍</span>
      <input
        ref={input}
        class="filter-input"
        type="text"
        spellcheck={false}
        placeholder={translate("pane.filter.placeholder")}
        title={translate("pane.filter.placeholder")}
        value={appStore[props.id].filter}
        onInput={(event) => setFilter(props.id, event.currentTarget.value)}
        onFocus={() => setActivePane(props.id)}
        on:keydown={onKeyDown}
      />
      <Show when={appStore[props.id].filter !== ""}>
        <button class="filter-clear" title={translate("pane.filter.clear")} onClick={() => setFilter(props.id, "")}>
          ✕
        </button>
      </Show>
      <button
        class="filter-search"
        title={translate("pane.filter.searchRecursive")}
        onClick={() => {
          setActivePane(props.id);
          void openSearch();
        }}
      >
        🔎
      </button>
    </div>
  );
}
