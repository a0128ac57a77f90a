// A path's icon: the cached image at once, else the fallback sign until the icon arrives. An icon
// that cannot be read keeps the sign; network panes never ask (nativeIcon false).
import { createEffect, createSignal, onCleanup, Show } from "solid-js";
import { cachedIcon, requestFileIcon } from "./iconCache";

export interface FileIconProps {
  path: string;
  fallback: string;
  nativeIcon?: boolean;
}

export function FileIcon(props: FileIconProps) {
  const [url, setUrl] = createSignal<string | undefined>();
  createEffect(() => {
    const path = props.path;
    if (props.nativeIcon === false) {
      setUrl(undefined);
      return;
    }
    const cached = cachedIcon(path);
    setUrl(cached);
    if (cached !== undefined) return;
    // Released when the row goes or shows another path: an answer nobody shows is dropped.
    const request = requestFileIcon(path);
    let current = true;
    request.promise.then(
      (answer) => current && setUrl(answer),
      () => {},
    );
    onCleanup(() => {
      current = false;
      request.release();
    });
  });
  return (
    <Show when={url()} fallback={<span class="icon">{props.fallback}</span>}>
      {(src) => <img class="file-icon" src={src()} alt="" draggable={false} />}
    </Show>
  );
}
