// The Dock badge's text and the rule that it is sent only when it changes; reloads of changed folders.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createDockBadge, createPaneChangeReloader, dockBadgeLabel } from "./frameEvents";
import { setAppStore } from "./store";
import type { JobState } from "./storeTypes";

const job = (done: number, total: number): JobState => ({ id: "j", kind: "copy", done, total, filesDone: 0, current: "" });

describe("Dock badge", () => {
  const labels: [string, JobState | null, string | null][] = [
    ["no job", null, null],
    ["total not known yet", job(0, 0), "…"],
    ["counting", job(3, 10), "3/10"],
    ["done", job(10, 10), "10/10"],
  ];
  it.each(labels)("reads %s as %j", (_, state, label) => expect(dockBadgeLabel(state)).toBe(label));

  it("sends the first label always and later ones only when they differ", async () => {
    const sent: (string | null)[] = [];
    const badge = createDockBadge(async (label) => void sent.push(label));
    for (const label of [null, null, "…", "…", "3/10", "3/10", "4/10", null, null]) badge(label);
    expect(sent).toEqual([null, "…", "3/10", "4/10", null]);
  });

  it("ignores a refused badge", async () => {
    const badge = createDockBadge(() => Promise.reject("no Dock here"));
    expect(() => badge("1/2")).not.toThrow();
    await new Promise((r) => setTimeout(r, 0));
  });
});

describe("reloads after folder changes", () => {
  // A reload that ends when the test says so, recording when it started (fake time).
  function slowReloads() {
    const starts: number[] = [];
    const ends: (() => void)[] = [];
    const reload = () => {
      starts.push(Date.now());
      return new Promise<void>((resolve) => ends.push(resolve));
    };
    return { starts, ends, reload };
  }

  beforeEach(() => {
    vi.useFakeTimers({ now: 0 });
    setAppStore("left", { cwd: "/data/incoming", loading: false });
  });
  afterEach(() => vi.useRealTimers());

  const report = { paneId: "left", path: "/data/incoming" };

  it("waits after a reload for as long as it took before the next, however many reports come", async () => {
    const { starts, ends, reload } = slowReloads();
    const reloader = createPaneChangeReloader(reload, () => Date.now());
    reloader.handle(report);
    await vi.advanceTimersByTimeAsync(150);
    expect(starts).toEqual([150]);
    // Reports every 100 ms while the reload takes 2 s.
    for (let i = 0; i < 20; i++) {
      reloader.handle(report);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(starts).toHaveLength(1);
    ends[0]();
    await vi.advanceTimersByTimeAsync(1999);
    expect(starts).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(starts).toEqual([150, 4150]);
    ends[1]();
    // Quiet afterwards: no further reload.
    await vi.advanceTimersByTimeAsync(10_000);
    expect(starts).toHaveLength(2);
  });

  it("reloads a quick folder 150 ms after the last report, and never once torn down", async () => {
    const { starts, ends, reload } = slowReloads();
    const reloader = createPaneChangeReloader(reload, () => Date.now());
    reloader.handle(report);
    await vi.advanceTimersByTimeAsync(150);
    ends[0]();
    await vi.advanceTimersByTimeAsync(1000);
    reloader.handle(report);
    await vi.advanceTimersByTimeAsync(150);
    expect(starts).toEqual([150, 1300]);
    reloader.handle(report);
    reloader.cancelAll();
    ends[1]();
    await vi.advanceTimersByTimeAsync(1000);
    expect(starts).toHaveLength(2);
  });

  // A reload is a navigation to the folder shown; started while the user's navigation elsewhere
  // is still listing, it would replace that navigation and keep the pane where it was.
  const navigations: [string, string, number][] = [
    ["to another folder: no reload", "/data/other", 0],
    ["that stays in the folder: one reload after it", "/data/incoming", 1],
  ];
  it.each(navigations)("waits for a navigation in flight %s", async (_, ended, reloads) => {
    const { starts, reload } = slowReloads();
    const reloader = createPaneChangeReloader(reload, () => Date.now());
    reloader.handle(report);
    setAppStore("left", "loading", true);
    await vi.advanceTimersByTimeAsync(1000);
    expect(starts).toEqual([]);
    setAppStore("left", { cwd: ended, loading: false });
    await vi.advanceTimersByTimeAsync(1000);
    expect(starts).toHaveLength(reloads);
  });

  it("drops a report made during a reload once the pane has left the folder", async () => {
    const { starts, ends, reload } = slowReloads();
    const reloader = createPaneChangeReloader(reload, () => Date.now());
    reloader.handle(report);
    await vi.advanceTimersByTimeAsync(150);
    reloader.handle(report);
    setAppStore("left", "cwd", "/data/other");
    ends[0]();
    await vi.advanceTimersByTimeAsync(5000);
    expect(starts).toHaveLength(1);
  });
});
