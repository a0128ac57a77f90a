// Copy and move from the page: job items, the conflict question, the run and the reload.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { DirEntry } from "../frame/storeTypes";
import { clickButton, dialogsShow, escapeAll, loadJobs, openDialogs, openPanes, unload, type JobsKit } from "./jobsTestKit";

let K: JobsKit;
let existing: Set<string>;

const file = (path: string): Pick<DirEntry, "path" | "name" | "isDir"> => ({ path, name: path.slice(path.lastIndexOf("/") + 1), isDir: false });
const folder = (path: string) => ({ ...file(path), isDir: true });

beforeEach(async () => {
  K = await loadJobs();
  existing = new Set();
  K.shell.on("check_conflicts", (args) =>
    (args.items as { dst: string }[]).filter((item) => existing.has(item.dst)).map((item) => item.dst),
  );
  K.shell.on("path_exists", (args) => existing.has(String(args.path)) || K.shell.folders.has(String(args.path)));
  K.shell.on("run_job", () => null);
  await openPanes(K, ["report.pdf", "photos/", "notes.txt"]);
});

afterEach(() => unload(K));

const jobItems = () => K.shell.callsOf("run_job").map((args) => args.items);

describe("runCopyMove", () => {
  it("does nothing for entries already in the destination folder, with or without a trailing slash", async () => {
    await K.copy.runCopyMove("copy", [file("/src/report.pdf"), folder("/src/photos")], "/src/");
    expect(K.shell.calls).toEqual([]);
  });

  it("refuses a folder copied into itself or below it", async () => {
    await K.copy.runCopyMove("move", [folder("/src/photos")], "/src/photos/2024");
    await dialogsShow(["Error: “photos” cannot be copied or moved into itself or one of its subfolders."]);
    expect(K.shell.callsOf("check_conflicts")).toEqual([]);
    expect(jobItems()).toEqual([]);
  });

  it("merges a folder into a destination of its own name without asking about it", async () => {
    existing.add("/dst/photos").add("/dst/photos/report.pdf");
    await K.copy.runCopyMove("copy", [folder("/src/photos"), file("/src/notes.txt")], "/dst/photos");
    expect(K.shell.callsOf("check_conflicts")).toEqual([{ items: [{ src: "/src/notes.txt", dst: "/dst/photos/notes.txt", overwrite: false }] }]);
    expect(jobItems()).toEqual([
      [
        { src: "/src/photos", dst: "/dst/photos", overwrite: false },
        { src: "/src/notes.txt", dst: "/dst/photos/notes.txt", overwrite: false },
      ],
    ]);
  });

  it("names five of seven existing destinations and the rest as a count", async () => {
    const names = ["a", "b", "c", "d", "e", "f", "g"].map((n) => `/src/${n}.txt`);
    for (const n of names) existing.add(n.replace("/src/", "/dst/"));
    const run = K.copy.runCopyMove("copy", names.map(file), "/dst");
    await dialogsShow(["Conflict: 7 files already exist at the destination:"]);
    expect([...document.querySelectorAll(".modal-list li")].map((li) => li.textContent)).toEqual([
      "a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "… and 2 more",
    ]);
    clickButton("Overwrite");
    await run;
    expect(jobItems()[0]).toEqual(names.map((src) => ({ src, dst: src.replace("/src/", "/dst/"), overwrite: true })));
  });

  it("keeps both under the first free copy name", async () => {
    existing.add("/dst/report.pdf").add("/dst/report copy.pdf");
    const run = K.copy.runCopyMove("copy", [file("/src/report.pdf")], "/dst");
    await dialogsShow(["Conflict: A file already exists at the destination:"]);
    clickButton("Keep both");
    await run;
    expect(jobItems()).toEqual([[{ src: "/src/report.pdf", dst: "/dst/report copy 2.pdf", overwrite: false }]]);
  });

  it.each([
    ["Skip on every conflicting item", () => clickButton("Skip")],
    ["Escape", () => escapeAll()],
    ["Cancel", () => clickButton("Cancel")],
    ["a click beside the box", () => document.querySelector(".modal-backdrop")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }))],
  ])("starts no job after %s", async (_how, answer) => {
    existing.add("/dst/report.pdf");
    const run = K.copy.runCopyMove("copy", [file("/src/report.pdf")], "/dst");
    await dialogsShow(["Conflict: A file already exists at the destination:"]);
    answer();
    await run;
    expect(K.shell.callsOf("run_job")).toEqual([]);
    expect(K.store.appStore.job).toBeNull();
    expect(openDialogs()).toEqual([]);
  });

  it("skips only the conflicting items", async () => {
    existing.add("/dst/report.pdf");
    const run = K.copy.runCopyMove("copy", [file("/src/report.pdf"), file("/src/notes.txt")], "/dst");
    await dialogsShow(["Conflict: A file already exists at the destination:"]);
    clickButton("Skip");
    await run;
    expect(jobItems()).toEqual([[{ src: "/src/notes.txt", dst: "/dst/notes.txt", overwrite: false }]]);
  });

  it.each([
    ["skip", [{ src: "/src/notes.txt", dst: "/dst/notes.txt", overwrite: false }]],
    ["overwrite", [
      { src: "/src/report.pdf", dst: "/dst/report.pdf", overwrite: true },
      { src: "/src/notes.txt", dst: "/dst/notes.txt", overwrite: false },
    ]],
  ] as const)("decides by the policy %s without asking", async (policy, items) => {
    existing.add("/dst/report.pdf");
    await K.copy.runCopyMove("copy", [file("/src/report.pdf"), file("/src/notes.txt")], "/dst", ["right"], policy);
    expect(openDialogs()).toEqual([]);
    expect(jobItems()).toEqual([items]);
  });

  it.each([
    ["the conflict check", "check_conflicts", "err.exists\u001f/dst/x", "Error: Error: Already exists: /dst/x"],
    ["the job", "run_job", "Kopieren fehlgeschlagen: Zugriff verweigert", "Error: Error: Kopieren fehlgeschlagen: Zugriff verweigert"],
  ])("shows a failure of %s once, translated", async (_what, command, text, shown) => {
    K.shell.on(command, () => {
      throw text;
    });
    await K.copy.runCopyMove("copy", [file("/src/notes.txt")], "/dst");
    await dialogsShow([shown]);
  });

  it("shows the job while it runs, then clears it and reloads the given panes once each", async () => {
    const gate = K.shell.hold("run_job");
    const run = K.copy.runCopyMove("move", [file("/src/notes.txt")], "/dst", ["right", "left"]);
    await gate.reached();
    const id = K.shell.callsOf("run_job")[0].jobId as string;
    expect(id).toMatch(/^job-\d+-\d{1,6}$/);
    expect(K.store.appStore.job).toEqual({ id, kind: "move", done: 0, total: 0, filesDone: 0, current: "" });
    K.shell.calls = [];
    gate.release();
    await run;
    expect(K.store.appStore.job).toBeNull();
    expect(K.shell.callsOf("list_dir").map((args) => args.path)).toEqual(["/dst", "/src"]);
  });

  it("leaves another flow's job in place when it ends", async () => {
    const gate = K.shell.hold("run_job");
    const run = K.copy.runCopyMove("copy", [file("/src/notes.txt")], "/dst");
    await gate.reached();
    K.store.setAppStore("job", { id: "job-other", kind: "delete", done: 0, total: 0, filesDone: 0, current: "" });
    gate.release();
    await run;
    expect(K.store.appStore.job?.id).toBe("job-other");
  });

  it("starts nothing from a drop while its question is open, nor while a job runs", async () => {
    existing.add("/dst/report.pdf");
    const run = K.copy.runCopyMove("copy", [file("/src/report.pdf")], "/dst");
    await dialogsShow(["Conflict: A file already exists at the destination:"]);
    await K.copy.runCopyMove("copy", [file("/src/notes.txt")], "/dst", ["right"]);
    expect(K.shell.callsOf("check_conflicts")).toHaveLength(1);
    clickButton("Overwrite");
    await run;
    K.store.setAppStore("job", { id: "job-other", kind: "copy", done: 0, total: 0, filesDone: 0, current: "" });
    K.shell.calls = [];
    await K.copy.runCopyMove("copy", [file("/src/notes.txt")], "/dst");
    expect(K.shell.calls).toEqual([]);
  });
});

describe("askConflict", () => {
  it("lets a second question wait for the first to be answered", async () => {
    const first = K.conflict.askConflict(1, ["one.txt"]);
    const second = K.conflict.askConflict(2, ["two.txt", "three.txt"]);
    await dialogsShow(["Conflict: A file already exists at the destination:"]);
    clickButton("Skip");
    expect(await first).toBe("skip");
    await dialogsShow(["Conflict: 2 files already exist at the destination:"]);
    clickButton("Keep both");
    expect(await second).toBe("rename");
  });

  it("keeps its keys from the window's key handler", async () => {
    const seen: string[] = [];
    const listener = (event: KeyboardEvent) => seen.push(event.key);
    window.addEventListener("keydown", listener);
    void K.conflict.askConflict(1, ["a"]);
    await dialogsShow(["Conflict: A file already exists at the destination:"]);
    document.querySelector(".modal")!.dispatchEvent(new KeyboardEvent("keydown", { key: "F5", bubbles: true }));
    window.removeEventListener("keydown", listener);
    expect(seen).toEqual([]);
    expect(document.activeElement).toBe(document.querySelector(".modal"));
  });
});

describe("copyMoveToOtherPane", () => {
  it("copies the active pane's selection into the other pane's folder and reloads both", async () => {
    expect(K.store.appStore.left.entries.map((e) => e.name)).toEqual(["photos", "notes.txt", "report.pdf"]);
    K.store.selectOnly("left", 0);
    K.store.toggleSelect("left", 1);
    await K.copy.copyMoveToOtherPane("copy");
    expect(jobItems()).toEqual([
      [
        { src: "/src/photos", dst: "/dst/photos", overwrite: false },
        { src: "/src/notes.txt", dst: "/dst/notes.txt", overwrite: false },
      ],
    ]);
    expect(K.shell.callsOf("list_dir").map((args) => args.path)).toEqual(["/src", "/dst"]);
  });

  it("refuses when both panes show the same folder", async () => {
    await K.store.navigateTo("right", "/src/");
    K.shell.calls = [];
    await K.copy.copyMoveToOtherPane("move");
    await dialogsShow(["Error: Source and destination are identical."]);
    expect(jobItems()).toEqual([]);
  });
});
