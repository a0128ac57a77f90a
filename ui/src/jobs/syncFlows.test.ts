// The synchronisation dialog: opening, the background preview, options, and carrying it out.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { dialogsShow, escapeAll, loadJobs, openDialogs, openPanes, settle, unload, type JobsKit } from "./jobsTestKit";
import type { SyncPreviewEntry } from "./syncDialogState";

let K: JobsKit;
let preview: SyncPreviewEntry[];

const line = (action: string, rel: string, isDir = false, size = 1): SyncPreviewEntry => ({ rel, action, isDir, size });
const synchronize = () => [...document.querySelectorAll<HTMLButtonElement>(".modal button")].find((b) => b.textContent === "Synchronize")!;

beforeEach(async () => {
  K = await loadJobs();
  preview = [];
  for (const command of ["sync_preview", "sync_two_way_preview"]) K.shell.on(command, () => preview);
  for (const command of ["run_job", "move_to_trash", "run_network_delete", "cancel_job"]) K.shell.on(command, () => null);
  K.shell.folder("/Volumes/net/share", []);
  K.store.setAppStore("syncMode", "merge");
  await openPanes(K, ["photos/", "a.txt"]);
});

afterEach(() => unload(K));

async function openAndPreview(entries: SyncPreviewEntry[], twoWay = false) {
  preview = entries;
  await K.sync.syncTowards("right");
  if (twoWay) K.sync.setSyncMode("twoWay");
  await K.sync.runSyncPreview();
  expect(K.state.syncDialogState.ready()).toBe(true);
}

describe("opening", () => {
  it("opens from the sync centre in merge mode towards a folder of the source's name", async () => {
    await K.sync.syncTowards("right");
    expect(K.state.syncDialogState.target()).toEqual({ src: "/src", dst: "/dst/src", srcName: "src", target: "right" });
    await dialogsShow(["Synchronize folder: “src” – one-way into the other pane Settings are applied only when the preview is created. Optional: delete files that exist only in the destination. One rule per line. Names, paths, * and ? are supported. .tandemixignore in the source folder is applied as well. Files above the limit are neither copied nor updated. Useful for slow targets where a single huge file stalls the whole sync."]);
    expect(K.shell.callsOf("sync_preview")).toEqual([]);
  });

  it("only navigates in nav mode", async () => {
    K.store.setAppStore("syncMode", "nav");
    await K.sync.syncTowards("left");
    expect(K.store.appStore.left.cwd).toBe("/dst");
    expect(K.state.syncDialogState.target()).toBeNull();
  });

  it("does not open while a job runs or a preview is busy", async () => {
    K.store.setAppStore("job", { id: "job-1", kind: "copy", done: 0, total: 1, filesDone: 0, current: "" });
    await K.sync.syncTowards("right");
    expect(K.state.syncDialogState.target()).toBeNull();
    K.store.setAppStore("job", null);
    const gate = K.shell.hold("sync_preview");
    await K.sync.syncTowards("right");
    const running = K.sync.runSyncPreview();
    await gate.reached();
    K.sync.openSyncDialog("/x", "/y", "x", "left");
    expect(K.state.syncDialogState.target()?.src).toBe("/src");
    gate.release();
    await running;
  });

  it("asks for a folder from the pane's menu", async () => {
    K.store.selectOnly("left", 1);
    K.sync.syncFolderToOtherPane();
    await dialogsShow(["Error: Please select a single folder to synchronize."]);
    escapeAll();
    K.store.selectOnly("left", 0);
    K.store.setAppStore("right", "cwd", "");
    K.sync.syncFolderToOtherPane();
    expect(K.state.syncDialogState.target()).toBeNull();
    K.store.setAppStore("right", "cwd", "/dst");
    K.sync.syncFolderToOtherPane();
    expect(K.state.syncDialogState.target()).toEqual({ src: "/src/photos", dst: "/dst/photos", srcName: "photos", target: "right" });
  });
});

describe("preview", () => {
  it("runs in the background and sends the options; a limit of 1.9 MB counts as 1 MB", async () => {
    await K.sync.syncTowards("right");
    K.sync.setSyncIgnoreText(" node_modules/ \n\n*.log");
    K.sync.setSyncVerifyChecksums(true);
    K.sync.setSyncMaxFileSizeMb(1.9);
    const gate = K.shell.hold("sync_preview");
    const running = K.sync.runSyncPreview();
    await gate.reached();
    await settle(1);
    expect(openDialogs()).toEqual([]);
    expect(document.querySelector(".sync-background-status")!.textContent).toContain(
      "Synchronization preview is running in the background.",
    );
    gate.release();
    await running;
    const [args] = K.shell.callsOf("sync_preview");
    expect(args).toMatchObject({ src: "/src", dst: "/dst/src", deleteExtra: true, ignorePatterns: ["node_modules/", "*.log"], verifyChecksums: true, maxFileSize: 1048576 });
    expect(args.previewId).toMatch(/^preview-job-\d+-\d+$/);
    expect(document.querySelector(".sync-background-status")).toBeNull();
    expect(openDialogs()[0]).toContain("Everything is already up to date.");
  });

  it("drops an older preview's answer", async () => {
    await K.sync.syncTowards("right");
    const gate = K.shell.hold("sync_preview");
    preview = [line("copy", "old.txt")];
    const older = K.sync.runSyncPreview();
    await gate.reached();
    preview = [line("copy", "new.txt")];
    gate.stop();
    await K.sync.runSyncPreview();
    gate.release();
    await older;
    expect(K.state.syncDialogState.items().map((e) => e.rel)).toEqual(["new.txt"]);
  });

  it("cancels the running preview when closed, and shows nothing of its end", async () => {
    await K.sync.syncTowards("right");
    K.shell.on("sync_preview", () => {
      throw "Synchronisationsvorschau abgebrochen";
    });
    const gate = K.shell.hold("sync_preview");
    const running = K.sync.runSyncPreview();
    await gate.reached();
    (document.querySelector(".sync-background-status button") as HTMLButtonElement).click();
    const id = K.shell.callsOf("sync_preview")[0].previewId;
    expect(K.shell.callsOf("cancel_job")).toEqual([{ jobId: id }]);
    gate.release();
    await running;
    await settle();
    expect(openDialogs()).toEqual([]);
    expect(K.state.syncDialogState.target()).toBeNull();
  });

  it("shows a failed preview and closes the dialog", async () => {
    K.shell.on("sync_preview", () => {
      throw "Quelle ist kein Verzeichnis: /src";
    });
    await K.sync.syncTowards("right");
    await K.sync.runSyncPreview();
    await dialogsShow(["Error: Error: Quelle ist kein Verzeichnis: /src"]);
    expect(K.state.syncDialogState.target()).toBeNull();
  });

  it("counts the lines; ticking deletions keeps the preview and changes the count and the text", async () => {
    await openAndPreview([line("copy", "a"), line("update", "b"), line("delete", "c")]);
    const S = K.state.syncDialogState;
    expect([...document.querySelectorAll(".modal-list li")].map((li) => li.textContent)).toEqual([
      "1 to copy", "1 to update", "1 to delete in the destination",
    ]);
    expect(K.state.syncActionCount()).toBe(2);
    expect(openDialogs()[0]).toContain("1 item(s) exist in the destination but not (any more) in the source. Delete them in the destination too (move to trash)?");
    K.sync.setSyncDeleteExtra(true);
    expect(S.ready()).toBe(true);
    expect(K.state.syncActionCount()).toBe(3);
    K.sync.setSyncMode("twoWay");
    expect(S.ready()).toBe(false);
  });

  it("says deletions are permanent on a network location", async () => {
    await K.sync.openSyncDialog("/src", "/Volumes/net/share", "src", "right");
    preview = [line("delete", "gone.txt")];
    await K.sync.runSyncPreview();
    expect(openDialogs()[0]).toContain(
      "1 item(s) exist in the destination but not (any more) in the source. Delete them in the destination too? They are deleted permanently: this location has no Trash.",
    );
  });

  it("never offers the source itself for deletion", async () => {
    K.sync.openSyncDialog("/x/a/a", "/x/a", "a", "right");
    preview = [line("copy", "f"), line("delete", "a", true, 4096), line("delete", "other")];
    await K.sync.runSyncPreview();
    expect(K.state.syncDialogState.items().map((e) => `${e.action} ${e.rel}`)).toEqual(["copy f", "delete other"]);
  });

  it("counts only conflicts that are not skipped, and keeps Synchronize off without actions", async () => {
    await openAndPreview([line("conflict", "x"), line("conflict", "y"), line("conflict", "z")], true);
    expect(K.state.syncActionCount()).toBe(0);
    expect(synchronize().disabled).toBe(true);
    const choice = document.querySelector<HTMLSelectElement>(".sync-conflict-choice")!;
    choice.value = "left";
    choice.dispatchEvent(new Event("change", { bubbles: true }));
    expect(K.state.syncActionCount()).toBe(1);
    expect(synchronize().disabled).toBe(false);
  });
});

describe("apply", () => {
  const runs = () =>
    K.shell.calls
      .filter((c) => ["run_job", "move_to_trash", "run_network_delete"].includes(c.name))
      .map((c) => [c.name, ...((c.args.items ?? c.args.paths) as unknown[])]);

  it("copies left to right, then right to left, with the chosen conflicts, under one job id", async () => {
    await openAndPreview(
      [line("left_to_right", "a"), line("right_to_left", "b"), line("conflict", "c"), line("conflict", "d"), line("conflict", "e")],
      true,
    );
    K.sync.setConflictChoice("c", "right");
    K.sync.setConflictChoice("d", "left");
    await K.sync.applySync();
    expect(runs()).toEqual([
      ["run_job", { src: "/src/a", dst: "/dst/src/a", overwrite: true }, { src: "/src/d", dst: "/dst/src/d", overwrite: true }],
      ["run_job", { src: "/dst/src/b", dst: "/src/b", overwrite: true }, { src: "/dst/src/c", dst: "/src/c", overwrite: true }],
    ]);
    const ids = new Set(K.shell.callsOf("run_job").map((a) => a.jobId));
    expect(ids.size).toBe(1);
    expect(K.state.syncDialogState.target()).toBeNull();
    expect(K.store.appStore.job).toBeNull();
    expect(K.shell.callsOf("list_dir").map((a) => a.path)).toEqual(["/src", "/dst"]);
  });

  it("one-way: the ticked deletions to the Trash, counted when done, then copies and updates", async () => {
    await openAndPreview([line("copy", "new"), line("delete", "old", true), line("update", "changed")]);
    K.sync.setSyncDeleteExtra(true);
    const trash = K.shell.hold("move_to_trash");
    const applying = K.sync.applySync();
    await trash.reached();
    expect(K.store.appStore.job).toMatchObject({ kind: "delete", total: 1, done: 0 });
    trash.release();
    await applying;
    expect(runs()).toEqual([
      ["move_to_trash", "/dst/src/old"],
      ["run_job", { src: "/src/new", dst: "/dst/src/new", overwrite: true }, { src: "/src/changed", dst: "/dst/src/changed", overwrite: true }],
    ]);
  });

  it("removes what stands in the way of a copy first, into the Trash, even with deletions unticked", async () => {
    await openAndPreview([
      line("update", "thing"), line("copy", "report", true, 0), line("delete", "thing", true, 4096),
      line("delete", "report"), line("delete", "extra"),
    ]);
    await K.sync.applySync();
    expect(runs()).toEqual([
      ["move_to_trash", "/dst/src/thing", "/dst/src/report"],
      ["run_job", { src: "/src/thing", dst: "/dst/src/thing", overwrite: true }, { src: "/src/report", dst: "/dst/src/report", overwrite: true }],
    ]);
  });

  it("counts paths gone since the preview as done: removals, and copies whose source went", async () => {
    const gone = new Set(["/dst/src/old", "/src/gone"]);
    K.shell.on("check_conflicts", (args) => (args.items as { dst: string }[]).map((i) => i.dst).filter((p) => !gone.has(p)));
    K.shell.on("move_to_trash", () => {
      throw "/dst/src/old: Datei oder Verzeichnis nicht gefunden";
    });
    let runsSoFar = 0;
    K.shell.on("run_job", () => {
      if (runsSoFar++ === 0) throw "/src/gone: Datei oder Verzeichnis nicht gefunden";
      return null;
    });
    await openAndPreview([line("delete", "old"), line("copy", "first"), line("copy", "gone"), line("copy", "last")]);
    K.sync.setSyncDeleteExtra(true);
    await K.sync.applySync();
    await settle();
    expect(openDialogs()).toEqual([]);
    expect(runs()).toEqual([
      ["move_to_trash", "/dst/src/old"],
      ["run_job", ...["first", "gone", "last"].map((n) => ({ src: `/src/${n}`, dst: `/dst/src/${n}`, overwrite: true }))],
      ["run_job", { src: "/src/last", dst: "/dst/src/last", overwrite: true }],
    ]);
    expect(K.shell.callsOf("run_job").map((a) => a.jobId)).toEqual(Array(2).fill(K.shell.callsOf("run_job")[0].jobId));
  });

  it("still fails where the path is there: a refused removal, a copy whose source exists", async () => {
    K.shell.on("check_conflicts", (args) => (args.items as { dst: string }[]).map((i) => i.dst));
    K.shell.on("run_job", () => {
      throw "/src/a: Permission denied (os error 13)";
    });
    await openAndPreview([line("copy", "a"), line("copy", "b")]);
    await K.sync.applySync();
    await dialogsShow(["Error: Error: /src/a: Permission denied (os error 13)"]);
    expect(K.shell.callsOf("run_job")).toHaveLength(1);
    K.shell.on("move_to_trash", () => {
      throw "/dst/src/old: Papierkorb: refused";
    });
    escapeAll();
    await openAndPreview([line("delete", "old"), line("copy", "new")]);
    K.sync.setSyncDeleteExtra(true);
    await K.sync.applySync();
    await dialogsShow(["Error: Error: /dst/src/old: Papierkorb: refused"]);
    expect(K.shell.callsOf("run_job")).toHaveLength(1);
  });

  it("leaves deletions alone unless ticked", async () => {
    await openAndPreview([line("delete", "old"), line("copy", "new")]);
    await K.sync.applySync();
    expect(runs()).toEqual([["run_job", { src: "/src/new", dst: "/dst/src/new", overwrite: true }]]);
  });

  it("deletes on a network location with the network delete, without a total", async () => {
    K.sync.openSyncDialog("/src", "/Volumes/net/share", "src", "right");
    preview = [line("delete", "gone", true)];
    await K.sync.runSyncPreview();
    K.sync.setSyncDeleteExtra(true);
    const gate = K.shell.hold("run_network_delete");
    const applying = K.sync.applySync();
    await gate.reached();
    expect(K.store.appStore.job).toMatchObject({ kind: "delete", total: 0 });
    gate.release();
    await applying;
    expect(runs()).toEqual([["run_network_delete", "/Volumes/net/share/gone"]]);
  });

  it.each([
    ["TIMEMACHINE_PROTECTED\u001f/dst/src/old", "Protected by Time Machine: Items inside a Time Machine backup can be neither moved to the Trash nor deleted."],
    ["NEEDS_ADMIN: /dst/src/old", "Error: Error: NEEDS_ADMIN: /dst/src/old"],
  ])("explains a refused deletion (%s) and never counts it done", async (refusal, shown) => {
    K.shell.on("move_to_trash", () => {
      throw refusal;
    });
    await openAndPreview([line("delete", "old")]);
    K.sync.setSyncDeleteExtra(true);
    const done: number[] = [];
    const trash = K.shell.hold("move_to_trash");
    const applying = K.sync.applySync();
    await trash.reached();
    done.push(K.store.appStore.job!.done);
    trash.release();
    await applying;
    await dialogsShow([shown]);
    expect(done).toEqual([0]);
  });

  it("does not run beside a job: Synchronize is off and applying does nothing", async () => {
    await openAndPreview([line("copy", "new")]);
    K.store.setAppStore("job", { id: "job-other", kind: "copy", done: 0, total: 1, filesDone: 0, current: "" });
    await settle(1);
    expect(synchronize().disabled).toBe(true);
    await K.sync.applySync();
    expect(runs()).toEqual([]);
    expect(K.state.syncDialogState.target()).not.toBeNull();
  });

  it("ends the whole apply when the job bar cancels", async () => {
    await openAndPreview([line("copy", "new"), line("delete", "old")]);
    K.sync.setSyncDeleteExtra(true);
    const gate = K.shell.hold("move_to_trash");
    const applying = K.sync.applySync();
    await gate.reached();
    (document.querySelector(".jobbar button") as HTMLButtonElement).click();
    gate.release();
    await applying;
    expect(runs().map((r) => r[0])).toEqual(["move_to_trash"]);
    expect(K.shell.callsOf("cancel_job")).toHaveLength(1);
    expect(K.shell.callsOf("list_dir").map((a) => a.path)).toEqual(["/src", "/dst"]);
  });

  it("shows a failed copy of a two-way apply and stops there", async () => {
    K.shell.on("run_job", () => {
      throw "err.exists\u001f/dst/src/a";
    });
    await openAndPreview([line("left_to_right", "a"), line("right_to_left", "b")], true);
    await K.sync.applySync();
    await dialogsShow(["Error: Error: Already exists: /dst/src/a"]);
    expect(K.shell.callsOf("run_job")).toHaveLength(1);
  });
});
