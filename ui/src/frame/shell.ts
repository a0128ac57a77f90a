// The page's one door to the native shell. The shell's document-start script defines
// `window.__TANDEMIX__` before any page script runs; tests replace `invoke` and `listen` here.

export type Unlisten = () => void;
export type EventHandler<T = unknown> = (event: { event: string; payload: T }) => void;

interface NativeShell {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: EventHandler): Promise<Unlisten>;
  shell(family: string, op: string, args?: Record<string, unknown>): Promise<unknown>;
  label: string;
}

declare global {
  interface Window {
    __TANDEMIX__?: NativeShell;
  }
}

function native(): NativeShell {
  const shell = window.__TANDEMIX__;
  if (!shell) throw new Error("Tandemix shell is not available");
  return shell;
}

let invokeImpl: NativeShell["invoke"] = (name, args) => native().invoke(name, args ?? {});
let listenImpl: NativeShell["listen"] = (event, handler) => native().listen(event, handler);
let shellImpl: NativeShell["shell"] = (family, op, args) => native().shell(family, op, args ?? {});

/** Calls a native command; rejects with the bare error text. */
export function invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  return invokeImpl(name, args) as Promise<T>;
}

/** Subscribes to a native event; resolves to the function that ends the subscription. */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  return listenImpl(event, handler as EventHandler);
}

/** Runs one of the shell's own operations on this window ("window", "set_size", …). */
export function shellOperation<T = unknown>(family: string, op: string, args?: Record<string, unknown>): Promise<T> {
  try {
    return shellImpl(family, op, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** The label of this window ("main", "win-1", …). */
export function windowLabel(): string {
  return window.__TANDEMIX__?.label ?? "main";
}

/** Replaces the transport (tests only). */
export function setShellForTests(impl: {
  invoke?: NativeShell["invoke"];
  listen?: NativeShell["listen"];
  shell?: NativeShell["shell"];
}): void {
  if (impl.invoke) invokeImpl = impl.invoke;
  if (impl.listen) listenImpl = impl.listen;
  if (impl.shell) shellImpl = impl.shell;
}

/** An update the shell's updater offers. */
export interface UpdateRecord {
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string;
}

/** One step of a download: "Started" (its size when known), "Progress" (one piece), "Finished". */
export type UpdateProgress =
  | { event: "Started"; data?: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data?: unknown };

let nextUpdateChannel = 1;

/** The shell's updater. */
export const updater = {
  /** The newer version the feed offers, or null when there is none. */
  check: () => shellOperation<UpdateRecord | null>("updater", "check"),
  /** Downloads and installs the update, telling each step; resolves once it is installed. */
  async downloadAndInstall(update: UpdateRecord, onProgress: (progress: UpdateProgress) => void): Promise<void> {
    // The channel tells this call's progress from another window's or an earlier call's.
    const channel = nextUpdateChannel++;
    const stop = await listen<{ channel?: unknown; progress?: UpdateProgress }>("shell://updater-progress", ({ payload }) => {
      if (payload?.channel === channel && payload.progress) onProgress(payload.progress);
    });
    try {
      await shellOperation("updater", "download_and_install", { update, channel });
    } finally {
      stop();
    }
  },
};

/** This window's title. */
export const windowTitle = {
  get: () => shellOperation<string>("window", "title"),
  set: (title: string) => shellOperation<null>("window", "set_title", { title }),
};
