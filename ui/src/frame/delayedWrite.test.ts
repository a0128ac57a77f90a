// A delayed store write: once per burst, and at once when the page is hidden or goes away.
import { afterEach, describe, expect, it, vi } from "vitest";
import { createDelayedWrite } from "./delayedWrite";

afterEach(() => vi.useRealTimers());

const hide = () => {
  Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
  document.dispatchEvent(new Event("visibilitychange"));
};
const show = () => {
  Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
  document.dispatchEvent(new Event("visibilitychange"));
};

describe("delayed write", () => {
  it("writes the last of a burst once, the delay after the last change", async () => {
    vi.useFakeTimers();
    const writes: number[] = [];
    const delayed = createDelayedWrite(300);
    for (const value of [1, 2, 3]) {
      delayed.schedule(() => writes.push(value));
      await vi.advanceTimersByTimeAsync(200);
    }
    expect(writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(100);
    expect(writes).toEqual([3]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(writes).toEqual([3]);
  });

  const leaving: [string, () => void][] = [
    ["the page goes away", () => window.dispatchEvent(new Event("pagehide"))],
    ["the page is hidden", hide],
  ];
  it.each(leaving)("writes a pending change at once when %s, and only once", async (_, leave) => {
    vi.useFakeTimers();
    const writes: number[] = [];
    const delayed = createDelayedWrite(300);
    leave();
    expect(writes).toEqual([]); // nothing pending: nothing written
    delayed.schedule(() => writes.push(1));
    leave();
    expect(writes).toEqual([1]);
    await vi.advanceTimersByTimeAsync(1000);
    expect(writes).toEqual([1]);
    show();
  });

  it("a page shown again writes nothing early", async () => {
    vi.useFakeTimers();
    const writes: number[] = [];
    const delayed = createDelayedWrite(300);
    delayed.schedule(() => writes.push(1));
    show();
    expect(writes).toEqual([]);
    await vi.advanceTimersByTimeAsync(300);
    expect(writes).toEqual([1]);
  });
});
