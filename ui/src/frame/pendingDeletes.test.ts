import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { isPathOrBelow, normalizeTrackedPath, PendingDeleteTracker } from "./pendingDeletes";

const at = (path: string) => ({ path });
const paths = (entries: { path: string }[]) => entries.map((e) => e.path);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T12:00:00Z"));
});
afterEach(() => {
  vi.useRealTimers();
});

describe("normalizeTrackedPath", () => {
  it.each([
    ["/System/Volumes/Data/Volumes/share/a/", "/Volumes/share/a"],
    ["/System/Volumes/Data", "/System/Volumes/Data"],
    ["/System/Volumes/DataX/a", "/System/Volumes/DataX/a"],
    ["/System/Volumes/Data/", "/"],
    ["/Volumes/s///", "/Volumes/s"],
    ["/", "/"],
    ["", "/"],
  ])("%s → %s", (input, expected) => {
    expect(normalizeTrackedPath(input)).toBe(expected);
  });
});

describe("isPathOrBelow", () => {
  it.each([
    ["/a/b", "/a/b", true],
    ["/a/b/c", "/a/b", true],
    ["/a/bc", "/a/b", false],
    ["/a", "/a/b", false],
  ])("%s below %s: %s", (path, base, expected) => {
    expect(isPathOrBelow(path, base)).toBe(expected);
  });
});

describe("PendingDeleteTracker", () => {
  it("hides a reported path in its data-volume form, and everything below it", () => {
    const t = new PendingDeleteTracker();
    t.confirm(["/System/Volumes/Data/Volumes/share/a/"]);
    const listed = [at("/Volumes/share/a"), at("/Volumes/share/a/x/y"), at("/Volumes/share/ab"), at("/Volumes/share/b")];
    expect(paths(t.visible(listed))).toEqual(["/Volumes/share/ab", "/Volumes/share/b"]);
  });

  it("keeps hiding an entry the parent still lists, and forgets it once a listing lacks it", () => {
    const t = new PendingDeleteTracker();
    t.confirm(["/Volumes/s/a"]);
    const stale = [at("/Volumes/s/a"), at("/Volumes/s/b")];
    expect(paths(t.reconcile("/Volumes/s/", stale, t.beginListing(), false)!)).toEqual(["/Volumes/s/b"]);
    expect(t.pending.has("/Volumes/s/a")).toBe(true);

    const fresh = [at("/Volumes/s/b")];
    expect(paths(t.reconcile("/Volumes/s", fresh, t.beginListing(), false)!)).toEqual(["/Volumes/s/b"]);
    expect(t.pending.size).toBe(0);
  });

  it("hides entries below a path that this listing just forgot", () => {
    const t = new PendingDeleteTracker();
    t.confirm(["/Volumes/s/a"]);
    const shown = t.reconcile("/Volumes/s", [at("/Volumes/s/a/inner")], t.beginListing(), false);
    expect(shown).toEqual([]);
    expect(t.pending.size).toBe(0);
  });

  it("forgets only direct children of the listed folder", () => {
    const t = new PendingDeleteTracker();
    t.confirm(["/Volumes/s/a/deep", "/Volumes/other/x"]);
    t.reconcile("/Volumes/s", [], t.beginListing(), false);
    expect([...t.pending.keys()].sort()).toEqual(["/Volumes/other/x", "/Volumes/s/a/deep"]);
  });

  it("keeps a hidden name through listings without hidden files until it expires after 60 s", () => {
    const t = new PendingDeleteTracker();
    t.confirm(["/Volumes/s/.env"]);
    t.reconcile("/Volumes/s", [], t.beginListing(), false);
    expect(t.pending.has("/Volumes/s/.env")).toBe(true);

    vi.advanceTimersByTime(59_999);
    t.beginListing();
    expect(t.pending.has("/Volumes/s/.env")).toBe(true);
    vi.advanceTimersByTime(1);
    const snapshot = t.beginListing();
    expect(t.pending.size).toBe(0);
    expect(snapshot.paths.size).toBe(0);
  });

  it("forgets a hidden name that a listing with hidden files lacks", () => {
    const t = new PendingDeleteTracker();
    t.confirm(["/Volumes/s/.env"]);
    t.reconcile("/Volumes/s", [], t.beginListing(), true);
    expect(t.pending.size).toBe(0);
  });

  it("renews the expiry when a path is reported again", () => {
    const t = new PendingDeleteTracker();
    t.confirm(["/Volumes/s/a"]);
    vi.advanceTimersByTime(50_000);
    t.confirm(["/Volumes/s/a/"]);
    vi.advanceTimersByTime(50_000);
    t.beginListing();
    expect(t.pending.has("/Volumes/s/a")).toBe(true);
  });

  it("answers null when a report arrives between beginListing and reconcile", () => {
    const t = new PendingDeleteTracker();
    const snapshot = t.beginListing();
    t.confirm(["/Volumes/s/a"]);
    expect(t.reconcile("/Volumes/s", [at("/Volumes/s/a")], snapshot, false)).toBeNull();
  });

  it("leaves the revision alone for an empty report and raises it once per report", () => {
    const t = new PendingDeleteTracker();
    t.confirm([]);
    expect(t.revision).toBe(0);
    t.confirm(["/a", "/b"]);
    expect(t.revision).toBe(1);
  });

  it("still hides an expired path until the next listing begins", () => {
    const t = new PendingDeleteTracker();
    t.confirm(["/Volumes/s/a"]);
    vi.advanceTimersByTime(61_000);
    expect(t.visible([at("/Volumes/s/a")])).toEqual([]);
    t.beginListing();
    expect(t.visible([at("/Volumes/s/a")])).toHaveLength(1);
  });
});
