// "Get Info" for one path: name, kind, size and contents, times, owner and permissions, with the
// permissions changed by an octal number. Opened by ⌘⌥I and the rows' context menu.
import { createSignal, onMount, Show, type JSX } from "solid-js";
import { commandBridge } from "../frame/commandBridge";
import { displayName } from "../frame/displayName";
import { DialogFrame } from "../frame/modalViews";
import { errorText, translate } from "../i18n";
import { kindText } from "./entryFormat";
import {
  closeProperties,
  formatOctalMode,
  formatPropsDate,
  formatPropsSize,
  parseOctalField,
  propsPath,
  type FileProperties,
} from "./properties";

function Row(props: { label?: string; mono?: boolean; class?: string; children: JSX.Element }) {
  return (
    <tr class={props.class}>
      <th>{props.label === undefined ? "" : translate(props.label)}</th>
      <td class={props.mono ? "mono" : undefined}>{props.children}</td>
    </tr>
  );
}

function PropertiesView(props: { path: string }) {
  const [loaded, setLoaded] = createSignal<FileProperties | null>(null);
  const [loadError, setLoadError] = createSignal<string | null>(null);
  const [octal, setOctal] = createSignal("");
  const [busy, setBusy] = createSignal(false);
  const [error, setError] = createSignal<string | null>(null);
  async function load(): Promise<void> {
    try {
      const answer = await commandBridge.getProperties<FileProperties>(props.path);
      setLoaded(answer);
      setOctal(formatOctalMode(answer.mode));
    } catch (failure) {
      setLoaded(null);
      setOctal("");
      setError(null);
      setLoadError(errorText(failure));
    }
  }

  async function apply(): Promise<void> {
    const mode = parseOctalField(octal());
    if (mode === null) {
      setError(translate("props.octalErr"));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await commandBridge.setPermissions(props.path, mode);
      await load();
    } catch (failure) {
      setError(errorText(failure));
    } finally {
      setBusy(false);
    }
  }

  const onOctalKey = (event: KeyboardEvent) => {
    if (event.key !== "Enter" || event.isComposing) return;
    event.preventDefault();
    void apply();
  };

  onMount(() => void load());

  return (
    <DialogFrame class="modal-props" title={translate("props.title")} onCancel={closeProperties} takeFocus>
      <Show
        when={loaded()}
        fallback={<div class="props-loading">{loadError() ?? translate("common.loading")}</div>}
      >
        {(p) => (
          <table class="props-table">
            <tbody>
              <Row label="props.name">{displayName(p().name)}</Row>
              <Row label="props.path" mono>
                {displayName(p().path)}
              </Row>
              <Row label="props.kind">{kindText(p().kind)}</Row>
              <Show when={p().isSymlink && p().symlinkTarget !== null}>
                <Row label="props.symlinkTarget" mono>
                  {displayName(p().symlinkTarget ?? "")}
                </Row>
              </Show>
              <Row label="props.size" mono>
                {p().size === null ? "—" : formatPropsSize(p().size ?? 0)}
              </Row>
              <Show when={p().isDir}>
                <Row label="props.content">
                  {p().fileCount === null || p().dirCount === null
                    ? "—"
                    : translate("props.contentCounts", { files: p().fileCount, dirs: p().dirCount })}
                </Row>
              </Show>
              <Show when={p().unreadable > 0}>
                <Row class="props-warning">{translate("props.unreadable", { count: p().unreadable })}</Row>
              </Show>
              <Row label="props.created" mono>
                {formatPropsDate(p().btime)}
              </Row>
              <Row label="props.modified" mono>
                {formatPropsDate(p().mtime)}
              </Row>
              <Row label="props.accessed" mono>
                {formatPropsDate(p().atime)}
              </Row>
              <Row label="props.owner" mono>
                {`${p().owner} (${p().uid})`}
              </Row>
              <Row label="props.group" mono>
                {`${p().group} (${p().gid})`}
              </Row>
              <Row label="props.perms" mono>
                <span class="props-mode">{p().modeStr}</span>{" "}
                <input
                  class="props-octal"
                  type="text"
                  maxLength={4}
                  spellcheck={false}
                  title={translate("props.octalHint")}
                  value={octal()}
                  onInput={(event) => setOctal(event.currentTarget.value)}
                  on:keydown={onOctalKey}
                />{" "}
                <button class="props-apply" disabled={busy()} onClick={() => void apply()}>
                  {translate("common.apply")}
                </button>
              </Row>
              <Show when={error()}>{(message) => <Row class="props-error">{message()}</Row>}</Show>
            </tbody>
          </table>
        )}
      </Show>
      <div class="modal-actions">
        <button onClick={closeProperties}>{translate("common.close")}</button>
      </div>
    </DialogFrame>
  );
}

/** The dialog; shows itself while a path is open. */
export function PropertiesDialog() {
  return (
    <Show when={propsPath()} keyed>
      {(path) => <PropertiesView path={path} />}
    </Show>
  );
}
