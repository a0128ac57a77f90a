// The Dock badge's text and the rule that it is sent only when it changes.
import { describe, expect, it } from "vitest";
import { createDockBadge, dockBadgeLabel } from "./frameEvents";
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
