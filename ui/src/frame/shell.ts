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
