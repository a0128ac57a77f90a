// The recursive name search below the active pane's folder: the search runs 250 ms after the
// last key, only the newest answer is shown, and a hit opens its folder with the hit selected.
import { createSignal, For, onCleanup, Show } from "solid-js";
import { commandBridge } from "../frame/commandBridge";
import { displayName } from "../frame/displayName";
import { appStore, navigateTo, selectOnly, setActivePane } from "../frame/store";
import type { DirEntry, PaneId } from "../frame/storeTypes";
import { errorText, translate } from "../i18n";
import { parentDir, searchDebounceMs, searchMaxResults, searchOpen, setSearchOpen } from "./search";

export function SearchOverlay() {
  const [query, setQuery] = createSignal("");
  const [results, setResults] = createSignal<DirEntry[]>([]);
  const [searching, setSearching] = createSignal(false);
  const [info, setInfo] = createSignal("");
  let timer: ReturnType<typeof setTimeout> | undefined;
  let generation = 0;
  let resultsPane: PaneId | null = null;

  const clearTimer = () => {
    clearTimeout(timer);
    timer = undefined;
  };

  async function search(): Promise<void> {
    const mine = ++generation;
    const trimmed = query().trim();
    if (trimmed === "") {
      setResults([]);
      setInfo("");
      return;
    }
    const pane = appStore.active;
    const folder = appStore[pane].cwd;
    if (!folder) return;
    setSearching(true);
    setInfo(translate("search.searchingIn", { path: displayName(folder) }));
    try {
      const found = await commandBridge.searchInDir(folder, trimmed, appStore.showHidden, searchMaxResults);
      if (mine !== generation || !searchOpen()) return;
      resultsPane = pane;
      setResults(found.entries);
      let line =
        found.entries.length >= searchMaxResults
          ? translate("search.hitsMax", { count: found.entries.length })
          : translate("search.hits", { count: found.entries.length });
      if (found.skipped > 0) line += " · " + translate("search.skipped", { count: found.skipped });
      setInfo(line);
    } catch (failure) {
      if (mine !== generation || !searchOpen()) return;
      setInfo(translate("common.error", { msg: errorText(failure) }));
    } finally {
      if (mine === generation) setSearching(false);
    }
  }

  function onInput(text: string): void {
    setQuery(text);
    generation++;
    resultsPane = null;
    setSearching(false);
    setResults([]);
    setInfo("");
    clearTimer();
    timer = setTimeout(() => {
      timer = undefined;
      void search();
    }, searchDebounceMs);
  }

  function close(): void {
    generation++;
    resultsPane = null;
    clearTimer();
    setSearching(false);
    setSearchOpen(false);
    setQuery("");
    setResults([]);
    setInfo("");
  }

  async function openHit(hit: DirEntry): Promise<void> {
    const pane = resultsPane ?? appStore.active;
    setActivePane(pane);
    await navigateTo(pane, parentDir(hit.path));
    const index = appStore[pane].entries.findIndex((entry) => entry.path === hit.path);
    if (index >= 0) selectOnly(pane, index);
    close();
  }

  onCleanup(() => {
    generation++;
    clearTimer();
  });

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Escape") {
      event.preventDefault();
      close();
    } else if (event.key === "Enter" && !event.isComposing) {
      event.preventDefault();
      const first = results()[0];
      if (first) void openHit(first);
    }
  };

  const title = () => {
    const cwd = appStore[appStore.active].cwd;
    return translate("search.title", { path: cwd ? displayName(cwd) : "—" });
  };

  return (
    <Show when={searchOpen()}>
      <div
        class="search-overlay"
        onMouseDown={(event) => {
          if (event.target === event.currentTarget) close();
        }}
      >
        <div class="search-dialog" role="dialog" aria-label={title()}>
          <div class="search-header">
            <span>{title()}</span>
            <button class="search-close" onClick={close}>
              ×
            </button>
          </div>
          <input
            ref={(input) => queueMicrotask(() => input.focus())}
            class="search-input"
            type="text"
            spellcheck={false}
            placeholder={translate("search.placeholder")}
            value={query()}
            onInput={(event) => onInput(event.currentTarget.value)}
            on:keydown={onKeyDown}
          />
          <div class="search-info">{searching() ? translate("search.searching") : info()}</div>
          <div class="search-results">
            <For each={results()}>
              {(hit) => (
                <div class="search-row" onClick={() => void openHit(hit)}>
                  <span class="search-name">
                    {hit.isDir ? "📁 " : "📄 "}
                    {displayName(hit.name)}
                  </span>
                  <span class="search-path">{displayName(parentDir(hit.path))}</span>
                </div>
              )}
            </For>
          </div>
        </div>
      </div>
    </Show>
  );
}
