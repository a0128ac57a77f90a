// Copy jobs in the real program, as the page starts them: a 2 GiB file with its progress
// events, and a run cancelled in the middle of its file.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { GiB, writeBigFile } from "./big_files.mjs";
import { startProgram, waitFor } from "./harness.mjs";

// Listens to "job-progress" in the page (keeping each payload and its key order), then starts
// run_job without waiting for it; the answer lands in window.__jobAnswer.
async function startJob(session, job) {
  await session.executeAsync(async () => {
    window.__jobEvents = [];
    await window.__TANDEMIX__.listen("job-progress", (e) =>
      window.__jobEvents.push({
        ...e.payload,
        keys: Object.keys(e.payload),
        fileKeys: e.payload.fileProgress ? Object.keys(e.payload.fileProgress) : null,
      }),
    );
  });
  await session.execute((args) => {
    window.__jobAnswer = undefined;
    window.__TANDEMIX__.invoke("run_job", args).then(
      (value) => (window.__jobAnswer = { ok: true, value }),
      (error) => (window.__jobAnswer = { ok: false, error: String(error) }),
    );
  }, job);
}

const finalKeys = ["jobId", "done", "total", "filesDone", "indeterminate", "current", "finished", "cancelled", "error"];

test("run_job copies a 2 GiB file identically, with initial, file and final events", async () => {
  const folder = mkdtempSync(join(tmpdir(), "tandemix-copy-"));
  const src = join(folder, "big.bin");
  const dst = join(folder, "copy.bin");
  writeBigFile(src, 2 * GiB);
  const program = await startProgram();
  try {
    const { session } = program;
    await startJob(session, { jobId: "job-e2e-1", kind: "copy", items: [{ src, dst, overwrite: false }] });
    const answer = await waitFor(session, () => window.__jobAnswer, 120000);
    assert.deepEqual(answer, { ok: true, value: null });
    const events = await session.execute(() => window.__jobEvents);
    assert.ok(events.every((e) => e.jobId === "job-e2e-1"));

    const initial = events[0];
    assert.deepEqual([initial.done, initial.total, initial.filesDone, initial.current, initial.finished], [0, 1, 0, "", false]);

    const ticks = events.filter((e) => e.fileProgress);
    assert.ok(ticks.length >= 1, `file events: ${ticks.length}`);
    for (const tick of ticks) {
      assert.deepEqual(tick.keys, ["jobId", "done", "total", "filesDone", "indeterminate", "fileProgress", "current", "finished", "cancelled", "error"]);
      assert.deepEqual(tick.fileKeys, ["bytesDone", "bytesTotal", "elapsedMs"]);
      assert.equal(tick.fileProgress.bytesTotal, 2 * GiB);
      assert.ok(tick.fileProgress.bytesDone > 0 && tick.fileProgress.bytesDone <= 2 * GiB, JSON.stringify(tick));
      assert.equal(tick.current, src);
    }

    const last = events[events.length - 1];
    assert.deepEqual(last.keys, finalKeys);
    assert.deepEqual({ ...last, keys: undefined, fileKeys: undefined }, {
      jobId: "job-e2e-1", done: 0, total: 0, filesDone: 0, indeterminate: false, current: "",
      finished: true, cancelled: false, error: null, keys: undefined, fileKeys: undefined,
    });
    const item = events[events.length - 2];
    assert.deepEqual([item.done, item.total, item.filesDone, item.current], [1, 1, 1, src]);

    const cmp = spawnSync("cmp", [src, dst]);
    assert.equal(cmp.status, 0, String(cmp.stdout) + String(cmp.stderr));
  } finally {
    await program.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});

test("cancel_job ends a run in the middle of its file: null, a cancelled final event, nothing left", async () => {
  const folder = mkdtempSync(join(tmpdir(), "tandemix-cancel-"));
  const src = join(folder, "big.bin");
  mkdirSync(join(folder, "target"));
  const dst = join(folder, "target", "copy.bin");
  writeBigFile(src, 2 * GiB);
  const program = await startProgram();
  try {
    const { session } = program;
    await startJob(session, { jobId: "job-e2e-2", kind: "copy", items: [{ src, dst, overwrite: false }] });
    await waitFor(session, () => window.__jobEvents.some((e) => e.fileProgress), 60000);
    const cancelled = await session.executeAsync(() => window.__TANDEMIX__.invoke("cancel_job", { jobId: "job-e2e-2" }));
    assert.equal(cancelled, null);
    const answer = await waitFor(session, () => window.__jobAnswer, 60000);
    assert.deepEqual(answer, { ok: true, value: null });
    const last = await session.execute(() => window.__jobEvents[window.__jobEvents.length - 1]);
    assert.equal(last.finished, true);
    assert.equal(last.cancelled, true);
    assert.equal(last.error, null);
    assert.deepEqual(readdirSync(join(folder, "target")), [], "no partial file");
  } finally {
    await program.stop();
    rmSync(folder, { recursive: true, force: true });
  }
});
