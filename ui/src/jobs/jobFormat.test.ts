// What the job bar shows: its fill, its sweep, its texts, and the bar itself over the store.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { JobState } from "../frame/storeTypes";
import { setLanguage } from "../i18n";
import { formatBytes, formatElapsed, jobPercent, jobProgressText, jobSweeps } from "./jobFormat";
import { loadJobs, settle, type JobsKit } from "./jobsTestKit";

const job = (fields: Partial<JobState>): JobState => ({
  id: "job-1",
  kind: "copy",
  done: 0,
  total: 0,
  filesDone: 0,
  current: "",
  ...fields,
});

describe("jobPercent", () => {
  it.each([
    ["a transfer's own percentage wins over the counts", { transferPercent: 42, done: 1, total: 4 }, 42],
    ["a transfer may reach 100", { transferPercent: 100, done: 0, total: 1 }, 100],
    ["finished items and the file's share of its bytes", { done: 1, total: 4, fileProgress: { bytesDone: 512, bytesTotal: 1024, elapsedMs: 9 } }, 37.5],
    ["a file's share is at most the whole file", { done: 0, total: 2, fileProgress: { bytesDone: 4096, bytesTotal: 1024, elapsedMs: 9 } }, 50],
    ["a file without its byte count adds nothing", { done: 1, total: 2, fileProgress: { bytesTotal: 1024, elapsedMs: 9 } }, 50],
    ["a file of no bytes adds nothing", { done: 1, total: 2, fileProgress: { bytesDone: 0, bytesTotal: 0, elapsedMs: 9 } }, 50],
    ["no total yet is 0", { done: 3, total: 0 }, 0],
    ["never above 100", { done: 7, total: 4 }, 100],
  ] as [string, Partial<JobState>, number][])("%s", (_fact, fields, percent) => {
    expect(jobPercent(job(fields))).toBe(percent);
  });
});

describe("jobSweeps", () => {
  it.each([
    [{ indeterminate: true, done: 1, total: 2 }, true],
    [{ kind: "delete", total: 0 }, true],
    [{ kind: "delete", total: 3 }, false],
    [{ kind: "copy", total: 0 }, false],
    [{ indeterminate: false, total: 2 }, false],
  ] as [Partial<JobState>, boolean][])("%j sweeps: %s", (fields, sweeps) => {
    expect(jobSweeps(job(fields))).toBe(sweeps);
  });
});

describe("texts", () => {
  beforeEach(() => setLanguage("en"));

  it.each([
    [{ done: 2, total: 5, filesDone: 7 }, "2 / 5 entries · 7 files copied"],
    [{ done: 0, total: 0 }, "0 / ? entries · 0 files copied"],
    [{ transferPercent: 42, done: 1, total: 3, filesDone: 1 }, "42 % · 1 files copied"],
    [{ indeterminate: true, total: 3 }, "Loading… · 0 files copied"],
    [{ kind: "delete", done: 12, total: 0 }, "12 entries deleted"],
    [{ kind: "delete", done: 1, total: 4 }, "1 / 4 entries"],
    [{ done: 0, total: 1, fileProgress: { bytesDone: 1536, bytesTotal: 153600, elapsedMs: 3 } }, "0 / 1 entries · 0 files copied · 1.5 KB / 150 KB (1 %)"],
    [{ done: 0, total: 1, fileProgress: { bytesTotal: 5, elapsedMs: 65_000 } }, "0 / 1 entries · 0 files copied · running for 1:05"],
  ] as [Partial<JobState>, string][])("%j reads %j", (fields, text) => {
    expect(jobProgressText(job(fields))).toBe(text);
  });

  it.each([
    [0, "0 B", "0 B"],
    [1023, "1023 B", "1023 B"],
    [1536, "1.5 KB", "1,5 KB"],
    [153600, "150 KB", "150 KB"],
    [1024 * 1024 * 2.25, "2.3 MB", "2,3 MB"],
    [5 * 1024 ** 4, "5 TB", "5 TB"],
    [2048 * 1024 ** 4, "2,048 TB", "2.048 TB"],
  ])("formatBytes(%d) is %s in English and %s in German", (n, english, german) => {
    setLanguage("en");
    expect(formatBytes(n)).toBe(english);
    setLanguage("de");
    expect(formatBytes(n)).toBe(german);
  });

  it.each([
    [0, "0:00"],
    [65_000, "1:05"],
    [65_999, "1:05"],
    [3_725_000, "1:02:05"],
    [36_000_000, "10:00:00"],
  ])("formatElapsed(%d) is %s", (ms, text) => {
    expect(formatElapsed(ms)).toBe(text);
  });
});

describe("JobBar", () => {
  let K: JobsKit;
  beforeEach(async () => {
    K = await loadJobs();
    K.shell.on("cancel_job", () => null);
  });
  afterEach(() => K.dispose());

  it("shows the running job and is gone without one", async () => {
    expect(document.querySelector(".jobbar")).toBeNull();
    K.store.setAppStore("job", job({ id: "job-9", done: 1, total: 4, filesDone: 3, current: "/src/deep/file.bin" }));
    await settle(1);
    const bar = document.querySelector(".jobbar")!;
    expect(bar.querySelector(".job-spinner")!.getAttribute("aria-label")).toBe("Transfer in progress");
    expect(bar.querySelector(".job-kind")!.textContent).toBe("Copying");
    expect((bar.querySelector(".jobbar-fill") as HTMLElement).style.getPropertyValue("--progress")).toBe("0.25");
    expect(bar.querySelector(".prog")!.textContent).toBe("1 / 4 entries · 3 files copied");
    expect(bar.querySelector(".cur")!.textContent).toBe("file.bin");
    K.store.setAppStore("job", job({ kind: "delete", total: 0 }));
    await settle(1);
    expect(document.querySelector(".jobbar-fill")!.classList.contains("indeterminate")).toBe(true);
    expect(document.querySelector(".job-kind")!.textContent).toBe("Deleting");
    K.store.setAppStore("job", null);
    await settle(1);
    expect(document.querySelector(".jobbar")).toBeNull();
  });

  it("cancels the job by its id and ignores a failing cancel", async () => {
    K.shell.on("cancel_job", () => {
      throw "gone";
    });
    K.store.setAppStore("job", job({ id: "job-5", kind: "move", total: 2 }));
    await settle(1);
    (document.querySelector(".jobbar button") as HTMLButtonElement).click();
    await settle();
    expect(K.shell.callsOf("cancel_job")).toEqual([{ jobId: "job-5" }]);
    expect(K.control.wasCancelled("job-5")).toBe(true);
  });
});
