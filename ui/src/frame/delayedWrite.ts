// A store write made some time after the last of a burst of changes (a pane that navigates
// several times, a window being dragged) so that storage is written once per burst. A write still
// waiting when the page is hidden or goes away is made at once: the program may quit within the
// delay, and the last change before quitting is the one the next start must find.

export interface DelayedWrite {
  /** Makes `write` the pending write and (re)starts the delay. */
  schedule(write: () => void): void;
  /** Makes the pending write now, if there is one. */
  flush(): void;
}

export function createDelayedWrite(delayMs: number): DelayedWrite {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending: (() => void) | undefined;
  const flush = () => {
    clearTimeout(timer);
    timer = undefined;
    const write = pending;
    pending = undefined;
    write?.();
  };
  window.addEventListener("pagehide", flush);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") flush();
  });
  return {
    schedule(write) {
      pending = write;
      clearTimeout(timer);
      timer = setTimeout(flush, delayMs);
    },
    flush,
  };
}
