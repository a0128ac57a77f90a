// The preview beside the right pane: name, kind, size and date of the entry under the active
// pane's cursor, the beginning of a text file or the thumbnail of a picture. Answers of an
// earlier entry that arrive late are dropped by the request counter.
import { createEffect, createSignal, on, onCleanup, Show } from "solid-js";
import { commandBridge } from "../frame/commandBridge";
import { displayName } from "../frame/displayName";
import { appStore, selectionVersion } from "../frame/store";
import type { DirEntry } from "../frame/storeTypes";
import { errorText, translate } from "../i18n";
import { scaledSize } from "./entryFormat";

/** What `preview_info` answers. */
export interface PreviewInfo {
  name: string;
  path: string;
  isDir: boolean;
  size: number;
  mtime: number;
  ext: string;
  kind: "dir" | "text" | "image" | "binary" | "other";
}

export const previewTextBytes = 65536;
export const previewThumbSize = 256;

/** "512 B"; else KB … TB with one decimal ("1.5 KB", "10.0 KB"). */
export function previewSize(size: number): string {
  if (size < 1024) return `${size} B`;
  const { value, unit } = scaledSize(size);
  return `${value.toFixed(1)} ${unit}`;
}

/** The browser's local date and time of seconds since the epoch; "—" for 0. */
export function previewDate(mtime: number): string {
  return mtime ? new Date(mtime * 1000).toLocaleString() : "—";
}

// The entry under the active pane's cursor; none outside the visible entries.
function cursorEntry(): DirEntry | undefined {
  const pane = appStore[appStore.active];
  const cursor = pane.cursor;
  return cursor >= 0 && cursor < pane.entries.length ? pane.entries[cursor] : undefined;
}

export function PreviewPane() {
  const [info, setInfo] = createSignal<PreviewInfo | null>(null);
  const [text, setText] = createSignal<string | null>(null);
  const [thumb, setThumb] = createSignal<string | null>(null);
  const [error, setError] = createSignal<string | null>(null);
  const [loading, setLoading] = createSignal(false);
  let request = 0;

  async function load(path: string | undefined): Promise<void> {
    setText(null);
    setThumb(null);
    setError(null);
    const id = ++request; // also for no entry: an answer still under way must not show
    if (path === undefined) {
      setInfo(null);
      setLoading(false);
      return;
    }
    const current = () => id === request;
    setLoading(true);
    try {
      const found = await commandBridge.previewInfo<PreviewInfo>(path);
      if (!current()) return;
      setInfo(found);
      if (found.kind === "text") {
        try {
          const read = await commandBridge.readTextPreview<string>(path, previewTextBytes);
          if (current()) setText(read);
        } catch {
          if (current()) setInfo(null);
        }
      } else if (found.kind === "image") {
        try {
          const url = await commandBridge.readImageThumb<string>(path, previewThumbSize);
          if (current()) setThumb(url);
        } catch (failure) {
          if (current()) setError(errorText(failure));
        }
      }
    } catch {
      if (current()) setInfo(null);
    } finally {
      if (current()) setLoading(false);
    }
  }

  createEffect(
    on([selectionVersion, () => appStore.active, () => appStore[appStore.active].cursor, () => cursorEntry()?.path], () =>
      void load(cursorEntry()?.path),
    ),
  );
  onCleanup(() => request++);

  return (
    <aside class="preview-pane">
      <div class="pv-header">{translate("preview.title")}</div>
      <Show when={info()} fallback={<div class="pv-empty">{translate("preview.none")}</div>}>
        {(shown) => (
          <>
            <div class="pv-title" title={displayName(shown().path)}>
              {displayName(shown().name)}
            </div>
            <div class="pv-meta">
              <div>{shown().isDir ? translate("preview.folder") : shown().kind}</div>
              <Show when={!shown().isDir}>
                <div>{previewSize(shown().size)}</div>
              </Show>
              <div>{previewDate(shown().mtime)}</div>
            </div>
            <div class="pv-body">
              <Show when={loading()}>
                <div class="pv-empty">{translate("common.loading")}</div>
              </Show>
              <Show when={error()}>{(message) => <div class="pv-error">{message()}</div>}</Show>
              <Show when={shown().kind === "image" && thumb()}>
                {(url) => <img class="pv-image" src={url()} alt={displayName(shown().name)} />}
              </Show>
              <Show when={shown().kind === "text" && text() !== null}>
                <pre class="pv-text">{text()}</pre>
              </Show>
              <Show when={shown().kind === "binary" && !loading()}>
                <div class="pv-empty">{translate("preview.binary")}</div>
              </Show>
              <Show when={shown().kind === "dir"}>
                <div class="pv-empty">{translate("preview.folder")}</div>
              </Show>
              <Show when={shown().kind === "other" && !loading()}>
                <div class="pv-empty">{translate("preview.noPreview")}</div>
              </Show>
            </div>
          </>
        )}
      </Show>
    </aside>
  );
}
