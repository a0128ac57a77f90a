// What the frame must undo when its page goes: listeners, timers and event subscriptions. A
// remover handed in after the teardown (a listen that answered late) is called at once.
export class FrameLifetime {
  private removers: (() => void)[] = [];
  private done = false;

  /** True once the frame has been torn down. */
  get tornDown(): boolean {
    return this.done;
  }

  /** Keeps `remover` for the teardown, or calls it now when that has already happened. */
  keep(remover: () => void): void {
    if (this.done) this.call(remover);
    else this.removers.push(remover);
  }

  /** Calls every remover once, in the order they were kept. */
  teardown(): void {
    this.done = true;
    for (const remover of this.removers.splice(0)) this.call(remover);
  }

  private call(remover: () => void): void {
    try {
      remover();
    } catch (error) {
      console.error("frame teardown step failed", error);
    }
  }
}
