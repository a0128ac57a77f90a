// The page's one door to the native shell. The shell's document-start script defines
// `window.__TANDEMIX__` before any page script runs; tests replace `invoke` and `listen` here.

export type Unlisten = () => void;
export type EventHandler<T = unknown> = (event: { event: string; payload: T }) => void;

interface NativeShell {
  invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: EventHandler): Promise<Unlisten>;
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

/** Calls a native command; rejects with the bare error text. */
export function invoke<T = unknown>(name: string, args?: Record<string, unknown>): Promise<T> {
  return invokeImpl(name, args) as Promise<T>;
}

/** Subscribes to a native event; resolves to the function that ends the subscription. */
export function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<Unlisten> {
  return listenImpl(event, handler as EventHandler);
}

/** The label of this window ("main", "win-1", …). */
export function windowLabel(): string {
  return window.__TANDEMIX__?.label ?? "main";
}

/** Replaces the transport (tests only). */
export function setShellForTests(impl: { invoke?: NativeShell["invoke"]; listen?: NativeShell["listen"] }): void {
  if (impl.invoke) invokeImpl = impl.invoke;
  if (impl.listen) listenImpl = impl.listen;
}
