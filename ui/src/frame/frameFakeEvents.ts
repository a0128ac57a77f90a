// A fake of the shell's event side for the frame's tests: records every subscription in one log
// with the commands, delivers events, refuses or holds chosen subscriptions.
import type { EventHandler, Unlisten } from "./shell";

export class FakeEvents {
  handlers = new Map<string, Set<EventHandler>>();
  refused = new Set<string>();
  private held = new Map<string, () => void>();

  constructor(private log: string[]) {}

  listen = (event: string, handler: EventHandler): Promise<Unlisten> => {
    this.log.push(`listen ${event}`);
    if (this.refused.has(event)) return Promise.reject(`listen refused: ${event}`);
    const subscribe = () => {
      if (!this.handlers.has(event)) this.handlers.set(event, new Set());
      this.handlers.get(event)!.add(handler);
      return () => void this.handlers.get(event)?.delete(handler);
    };
    if (!this.heldEvents.has(event)) return Promise.resolve(subscribe());
    return new Promise((resolve) => this.held.set(event, () => resolve(subscribe())));
  };

  private heldEvents = new Set<string>();

  /** Keeps the next subscription to `event` from answering until `release`. */
  hold(event: string): void {
    this.heldEvents.add(event);
  }

  release(event: string): void {
    this.heldEvents.delete(event);
    this.held.get(event)?.();
    this.held.delete(event);
  }

  emit(event: string, payload: unknown): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler({ event, payload });
  }

  /** The events that still have a listener. */
  subscribed(): string[] {
    return [...this.handlers].filter(([, set]) => set.size > 0).map(([event]) => event);
  }
}
