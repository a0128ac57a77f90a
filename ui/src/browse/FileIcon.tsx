// A path's icon: the cached image at once, else the fallback sign until the icon arrives. An icon
// that cannot be read keeps the sign; network panes never ask (nativeIcon false).
//
// A row asks for its icon only once it has stayed a moment: rows that a fast scroll carries past
// ask for nothing, so the icons of the rows that stay come first and the scroll keeps its frames.
import { createEffect, createSignal, onCleanup, Show } from "solid-js";
import { cachedIcon, requestFileIcon, type IconRequest } from "./iconCache";

/** How long a row stays before it asks for its icon, in ms. */
export const iconSettleDelay = 100;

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
    let request: IconRequest | undefined;
    let current = true;
    const timer = setTimeout(() => {
      request = requestFileIcon(path);
      request.promise.then(
        (answer) => current && setUrl(answer),
        () => {},
      );
    }, iconSettleDelay);
    onCleanup(() => {
      current = false;
      clearTimeout(timer);
      request?.release();
    });
  });
  return (
    <Show when={url()} fallback={<span class="icon">{props.fallback}</span>}>
      {(src) => <img class="file-icon" src={src()} alt="" draggable={false} />}
    </Show>
  );
}
