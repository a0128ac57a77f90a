// The page's file operations over a fake shell: what each calls, what it shows, and what it leaves.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clickButton, dialogsShow, loadJobs, openDialogs, settle, unload, type JobsKit } from "../jobs/jobsTestKit";

let K: JobsKit;
let F: typeof import("./fileFlows");
let existing: Set<string>;

async function load(language: "en" | "de" = "en") {
  K = await loadJobs(language);
  F = await import("./fileFlows");
  existing = new Set();
  K.shell.on("path_exists", (args) => existing.has(String(args.path)) || K.shell.folders.has(String(args.path)));
  for (const command of ["create_dir", "create_file", "rename_path", "create_symlink", "create_finder_alias", "zip_create", "zip_extract", "run_job", "check_conflicts"]) {
    K.shell.on(command, () => (command === "check_conflicts" ? [] : null));
  }
  K.shell.folder("/src", ["a.txt", "b.txt", "docs/"]);
  K.shell.folder("/dst", []);
  await K.store.navigateTo("left", "/src");
  await K.store.navigateTo("right", "/dst");
  K.shell.calls = [];
}

beforeEach(() => load());
afterEach(() => unload(K));

const commandsCalled = () => K.shell.calls.map((c) => c.name).filter((n) => !["list_dir", "watch_path", "unwatch_pane", "path_is_network", "navigation_root", "remote_mounts"].includes(n));
const answerPrompt = async (text?: string) => {
  await vi.waitFor(() => expect(document.querySelector(".prompt-input")).not.toBeNull());
  const input = document.querySelector<HTMLInputElement>(".prompt-input")!;
  if (text !== undefined) {
    input.value = text;
    input.dispatchEvent(new Event("input", { bubbles: true }));
  }
  clickButton(K.i18n.translate("common.create"));
  await settle();
};

describe("guards and the selection", () => {
  it("does nothing but ZIP while a job runs", async () => {
    K.store.setAppStore("job", { id: "j", kind: "copy", done: 0, total: 0, filesDone: 0, current: "" });
    K.shell.on("clipboard_read_files", () => ["/dst/x"]);
    await Promise.all([F.createFolderPrompt(), F.createFilePrompt(), F.createLinksInOtherPane("symlink"), F.duplicateSelection(), F.pasteFromClipboard("left")]);
    F.startInlineRename();
    expect([commandsCalled(), openDialogs(), K.store.appStore.editing]).toEqual([[], [], null]);
    await F.zipOrExtract();
    expect(K.shell.callsOf("zip_create")).toEqual([{ srcs: ["/src/docs"], dst: "/src/docs.zip" }]);
  });

  it("acts on the cursor entry when nothing is selected, on the selection in display order otherwise", async () => {
    K.store.setAppStore("left", { cursor: 2 }); // folders first: docs, a.txt, b.txt
    await F.duplicateSelection();
    expect(K.shell.callsOf("run_job").map((a) => a.items)).toEqual([[{ src: "/src/b.txt", dst: "/src/b copy.txt", overwrite: false }]]);
    expect(K.store.appStore.job).toBeNull();
    K.store.toggleSelect("left", 2);
    K.store.toggleSelect("left", 0);
    expect(F.selectedOrCursorEntries("left").map((e) => e.name)).toEqual(["docs", "b.txt"]);
  });

  it("in an empty folder only new folder, new file and paste act", async () => {
    K.store.setAppStore("active", "right");
    K.shell.on("clipboard_read_files", () => ["/src/a.txt"]);
    await Promise.all([F.createLinksInOtherPane("symlink"), F.duplicateSelection(), F.zipOrExtract()]);
    F.startInlineRename();
    expect([commandsCalled(), K.store.appStore.editing]).toEqual([[], null]);
    const folder = F.createFolderPrompt();
    await answerPrompt("n");
    await folder;
    const file = F.createFilePrompt();
    await answerPrompt("f.txt");
    await file;
    await F.pasteFromClipboard("right");
    expect(commandsCalled()).toEqual(expect.arrayContaining(["create_dir", "create_file", "clipboard_read_files", "run_job"]));
  });
});

describe("new folder and file", () => {
  it("creates the default name; a refusal shows the native text and reloads nothing", async () => {
    unload(K);
    await load("de");
    const first = F.createFolderPrompt();
    await answerPrompt();
    await first;
    expect(K.shell.callsOf("create_dir")).toEqual([{ path: "/src/Neuer Ordner" }]);
    expect(K.shell.callsOf("list_dir")).toHaveLength(1);
    K.shell.calls = [];
    K.shell.on("create_dir", (args) => {
      throw `err.exists\u001f${args.path}`;
    });
    const again = F.createFolderPrompt();
    await answerPrompt();
    await dialogsShow(["Fehler: Fehler: Existiert bereits: /src/Neuer Ordner"]);
    expect(K.shell.callsOf("list_dir")).toEqual([]);
    clickButton("OK");
    await again;
  });

  it("cancel creates nothing; a file name with a slash names a path below", async () => {
    const cancelled = F.createFilePrompt();
    await vi.waitFor(() => expect(document.querySelector(".prompt-input")).not.toBeNull());
    clickButton("Cancel");
    await cancelled;
    const nested = F.createFilePrompt();
    await answerPrompt("sub/x.txt");
    await nested;
    expect(K.shell.callsOf("create_file")).toEqual([{ path: "/src/sub/x.txt" }]);
  });
});

describe("rename in place", () => {
  it("renames once for Enter and the blur after it; same name or empty calls nothing", async () => {
    K.store.setAppStore("left", { cursor: 2 });
    for (const name of ["b.txt", ""]) {
      F.startInlineRename();
      await F.commitInlineRename(name);
    }
    expect(K.shell.callsOf("rename_path")).toEqual([]);
    F.startInlineRename();
    expect(K.store.appStore.editing).toEqual({ pane: "left", idx: 2, path: "/src/b.txt" });
    await F.commitInlineRename("c.txt");
    await F.commitInlineRename("c.txt");
    expect(K.shell.callsOf("rename_path")).toEqual([{ oldPath: "/src/b.txt", newPath: "/src/c.txt" }]);
    F.startInlineRename();
    F.cancelInlineRename();
    await F.commitInlineRename("z");
    expect(K.shell.callsOf("rename_path")).toHaveLength(1);
  });

  it("renames the edited entry when a reload moved its row", async () => {
    K.store.setAppStore("left", { cursor: 2 });
    F.startInlineRename();
    K.shell.folder("/src", ["0-new.txt", "a.txt", "b.txt", "docs/"]);
    await K.store.reloadPane("left");
    await F.commitInlineRename("c.txt");
    expect(K.shell.callsOf("rename_path")).toEqual([{ oldPath: "/src/b.txt", newPath: "/src/c.txt" }]);
  });

  it("shows a refusal and reloads", async () => {
    K.shell.on("rename_path", () => {
      throw "err.exists\u001f/src/b.txt";
    });
    F.startInlineRename();
    const done = F.commitInlineRename("b.txt ");
    await dialogsShow(["Error: Error: Already exists: /src/b.txt"]);
    clickButton("OK");
    await done;
    expect(K.shell.callsOf("list_dir").length).toBeGreaterThan(0);
  });
});

describe("links into the other pane", () => {
  it("refuses the same folder", async () => {
    await K.store.navigateTo("right", "/src/");
    const done = F.createLinksInOtherPane("symlink");
    await dialogsShow(["Error: Source and destination are identical."]);
    clickButton("OK");
    await done;
    expect(K.shell.callsOf("create_symlink")).toEqual([]);
  });

  it("links under free names, and collects every failure in one dialog", async () => {
    existing.add("/dst/a.txt");
    K.store.toggleSelect("left", 1);
    K.store.toggleSelect("left", 2);
    await F.createLinksInOtherPane("symlink");
    expect(K.shell.callsOf("create_symlink")).toEqual([
      { target: "/src/a.txt", linkPath: "/dst/a copy.txt" },
      { target: "/src/b.txt", linkPath: "/dst/b.txt" },
    ]);
    K.shell.on("create_finder_alias", () => {
      throw "osascript: not available";
    });
    const done = F.createLinksInOtherPane("alias");
    await dialogsShow(["Error: a.txt: osascript: not available\nb.txt: osascript: not available"]);
    clickButton("OK");
    await done;
  });
});

describe("duplicate", () => {
  it("takes the next free copy name each time, in one copy job that the bar shows", async () => {
    K.store.setAppStore("left", { cursor: 1 });
    K.shell.on("run_job", (args) => {
      for (const item of args.items as { dst: string }[]) existing.add(item.dst);
      expect(K.store.appStore.job).toMatchObject({ kind: "copy", done: 0, total: 0 });
      return null;
    });
    await F.duplicateSelection();
    await F.duplicateSelection();
    expect(K.shell.callsOf("run_job").map((a) => [a.kind, (a.items as { dst: string }[])[0].dst])).toEqual([
      ["copy", "/src/a copy.txt"],
      ["copy", "/src/a copy 2.txt"],
    ]);
    expect(K.store.appStore.job).toBeNull();
  });

  it("shows a failed job and still clears the bar", async () => {
    K.shell.on("run_job", () => {
      throw "disk full";
    });
    const done = F.duplicateSelection();
    await dialogsShow(["Error: Error: disk full"]);
    clickButton("OK");
    await done;
    expect(K.store.appStore.job).toBeNull();
  });
});

describe("ZIP", () => {
  const run = async (names: string[], select: number[], taken: string[] = []) => {
    K.shell.folder("/z", names);
    await K.store.navigateTo("left", "/z");
    for (const i of select) K.store.toggleSelect("left", i);
    for (const t of taken) existing.add(`/z/${t}`);
    K.shell.calls = [];
    await F.zipOrExtract();
    return [...K.shell.callsOf("zip_extract"), ...K.shell.callsOf("zip_create")];
  };

  it.each([
    [["Foto.ZIP"], [], [], { src: "/z/Foto.ZIP", dstDir: "/z/Foto" }],
    [["Foto.ZIP"], [], ["Foto"], { src: "/z/Foto.ZIP", dstDir: "/z/Foto 2" }],
    [["docs/"], [], ["docs.zip"], { srcs: ["/z/docs"], dst: "/z/docs 2.zip" }],
    [["a.txt", "b.txt", "c.txt"], [0, 1, 2], [], { srcs: ["/z/a.txt", "/z/b.txt", "/z/c.txt"], dst: "/z/archiv.zip" }],
    [["a.zip", "b.txt"], [0, 1], ["archiv.zip"], { srcs: ["/z/a.zip", "/z/b.txt"], dst: "/z/archiv 2.zip" }],
  ])("%j selected %j beside %j calls %j", async (names, select, taken, call) => {
    expect(await run(names, select, taken)).toEqual([{ ...call, jobId: expect.stringMatching(/^job-/) }]);
  });

  it.each([
    ["packing", ["docs/"], "zip_create"],
    ["unpacking", ["x.zip"], "zip_extract"],
  ])("%s shows in the job bar and its Cancel stops the run without an error", async (_, names, command) => {
    K.shell.folder("/z", names);
    await K.store.navigateTo("left", "/z");
    K.shell.on(command, () => null); // the answer of a cancelled run
    const held = K.shell.hold(command);
    const done = F.zipOrExtract();
    await held.reached();
    const [{ jobId }] = K.shell.callsOf(command);
    expect(K.store.appStore.job).toMatchObject({ id: jobId, kind: "copy" });
    expect(document.querySelector(".jobbar")).not.toBeNull();
    clickButton(K.i18n.translate("common.cancel"));
    await settle();
    expect(K.shell.callsOf("cancel_job")).toEqual([{ jobId }]);
    held.release();
    await done;
    expect([openDialogs(), K.store.appStore.job, K.control.wasCancelled(String(jobId))]).toEqual([[], null, false]);
  });

  it("shows failures under their own titles", async () => {
    K.shell.on("zip_extract", () => {
      throw "bad archive";
    });
    K.shell.folder("/z", ["x.zip"]);
    await K.store.navigateTo("left", "/z");
    const done = F.zipOrExtract();
    await dialogsShow(["Error: Extraction failed: bad archive"]);
    clickButton("OK");
    await done;
  });
});

describe("paste", () => {
  it("copies the clipboard's paths as files into the pane's folder", async () => {
    K.shell.on("clipboard_read_files", () => ["/x/y/", "/x/.h"]);
    await F.pasteFromClipboard("right");
    expect(K.shell.callsOf("run_job").map((a) => a.items)).toEqual([
      [
        { src: "/x/y", dst: "/dst/y", overwrite: false },
        { src: "/x/.h", dst: "/dst/.h", overwrite: false },
      ],
    ]);
    expect(F.clipboardItem("/x/y/")).toEqual({ path: "/x/y", name: "y", isDir: false, isSymlink: false, size: 0, mtime: 0, ext: "", hidden: false });
  });

  it("writes a clipboard that cannot be read to the console only", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    K.shell.on("clipboard_read_files", () => {
      throw "no clipboard";
    });
    await F.pasteFromClipboard("left");
    expect([log.mock.calls, openDialogs(), K.shell.callsOf("run_job")]).toEqual([[["clipboardReadFiles failed", "no clipboard"]], [], []]);
    log.mockRestore();
  });
});
