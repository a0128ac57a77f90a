// The batch rename over an in-memory folder that, like the native side, never renames over an
// existing name: the run, its two phases, the roll-back, the stored settings and the dialog's keys.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { entry, loadStoreWithFakeShell, type Args, type FakeShell, type Store } from "../frame/storeFakeShell";
import { newAddOp, newCaseOp, newReplaceOp, type RenameOp } from "./renameOps";

type Engine = typeof import("./batchRename");

let shell: FakeShell;
let store: Store;
let engine: Engine;
let dispose = () => {};
/** rename_path calls that fail: a pattern of "from→to" (names only) and the error text. */
let failing: [RegExp, string][];
/** Names that exist for rename_path but not for path_exists (dangling links). */
let dangling: Set<string>;

const dir = "/w";
const exists = (path: string) => shell.folders.get(dir)!.some((e) => e.path === path) || dangling.has(path);
/** Name → size of every item, the sizes telling the items apart. */
const sizes = () => Object.fromEntries(shell.folders.get(dir)!.map((e) => [e.name, e.size]));
const renames = () => shell.callsOf("rename_path").map((a) => `${String(a.oldPath).slice(3)}→${String(a.newPath).slice(3)}`);

function memoryFolder(): void {
  shell.on("path_exists", (args: Args) => shell.folders.has(String(args.path)) || shell.folders.get(dir)!.some((e) => e.path === args.path));
  shell.on("rename_path", (args: Args) => {
    const from = String(args.oldPath);
    const to = String(args.newPath);
    const key = `${from.slice(3)}→${to.slice(3)}`;
    const failure = failing.find(([pattern]) => pattern.test(key));
    if (failure) throw failure[1];
    if (exists(to)) throw `err.exists\u001f${to}`;
    const entries = shell.folders.get(dir)!;
    const at = entries.findIndex((e) => e.path === from);
    if (at < 0) throw `${from}: No such file or directory (os error 2)`;
    // The item keeps what it is (its size tells it apart), under its new name.
    entries[at] = { ...entries[at], name: entry(to).name, path: to };
    return null;
  });
}

beforeEach(async () => {
  localStorage.clear();
  ({ shell, store } = await loadStoreWithFakeShell());
  (await import("../i18n")).setLanguage("en");
  failing = [];
  dangling = new Set();
  memoryFolder();
  engine = await import("./batchRename");
});

afterEach(() => {
  dispose();
  dispose = () => {};
  document.body.innerHTML = "";
});

/** Shows `files` in the left pane and selects those named in `selected` (all by default). */
async function openFolder(files: string[], selected: string[] = files) {
  shell.folder(dir, files).forEach((e, i) => (e.size = i + 1));
  await store.navigateTo("left", dir);
  store.setAppStore("left", "selected", new Set(selected.map((n) => `${dir}/${n}`)));
}

/** Makes the operation list exactly `ops`, through the editing functions. */
function useOps(...ops: RenameOp[]) {
  while (engine.renameOps().ops.length > 1) engine.removeRenameOp(engine.renameOps().ops.length - 1);
  ops.forEach((op, i) => {
    if (i > 0) engine.addRenameOp(op.kind);
    else engine.changeRenameOpKind(0, op.kind);
    engine.updateRenameOp(i, op);
  });
}

const renumber = (start: number) => [
  { ...newReplaceOp(), scope: "base" as const, find: " \\d+$", regex: true },
  { ...newAddOp(), suffix: " ", numberPos: "after" as const, numberStart: start, numberPad: 1 },
];

describe("a run", () => {
  it("renames directly, selects the new names and closes", async () => {
    await openFolder(["photo 1.jpg", "photo 2.jpg", "photo 3.jpg", "other.txt"], ["photo 1.jpg", "photo 2.jpg", "photo 3.jpg"]);
    engine.openBatchRename();
    useOps({ ...newCaseOp(), caseMode: "upper" });
    expect(await engine.executeBatchRename()).toEqual({ ok: true });
    expect(renames()).toEqual(["photo 1.jpg→PHOTO 1.jpg", "photo 2.jpg→PHOTO 2.jpg", "photo 3.jpg→PHOTO 3.jpg"]);
    expect([...store.appStore.left.selected].sort()).toEqual(["/w/PHOTO 1.jpg", "/w/PHOTO 2.jpg", "/w/PHOTO 3.jpg"]);
    expect(store.appStore.left.entries[store.appStore.left.cursor].name).toBe("PHOTO 1.jpg");
    expect(engine.renameTarget()).toBeNull();
  });

  it("goes through temporary names along a chain and leaves none behind", async () => {
    await openFolder(["f 1", "f 2", "f 5"], ["f 1", "f 2"]);
    engine.openBatchRename();
    useOps(...renumber(2));
    expect(await engine.executeBatchRename()).toEqual({ ok: true });
    expect(sizes()).toEqual({ "f 2": 1, "f 3": 2, "f 5": 3 });
    expect(renames()).toHaveLength(4);
    expect(renames()[0]).toMatch(/^f 1→\.__rn_\d+_0__$/);
    expect(renames()[3]).toMatch(/^\.__rn_\d+_1__→f 3$/);
  });

  it("swaps two names through temporary names", async () => {
    await openFolder(["1", "2"]);
    store.sortBy("left", "name"); // descending: "2" counts 1, "1" counts 2
    engine.openBatchRename();
    useOps({ ...newReplaceOp(), find: "^\\d$", replace: "{n}", regex: true });
    expect(engine.renameTarget()!.items.map((e) => e.name)).toEqual(["2", "1"]);
    expect(await engine.executeBatchRename()).toEqual({ ok: true });
    expect(sizes()).toEqual({ "1": 2, "2": 1 });
    expect(renames().filter((r) => r.includes(".__rn_"))).toHaveLength(4);
  });

  it("stops before renaming anything when an unselected item holds a new name", async () => {
    (await import("../i18n")).setLanguage("de");
    await openFolder(["photo 1.jpg", "photo 2.jpg", "photo 3.jpg", "photo 5.jpg"], ["photo 1.jpg", "photo 2.jpg", "photo 3.jpg"]);
    engine.openBatchRename();
    useOps(...renumber(3));
    expect(await engine.executeBatchRename()).toEqual({ ok: false, message: "Existiert bereits: photo 5.jpg" });
    expect(renames()).toEqual([]);
    expect(engine.renameTarget()).not.toBeNull();
  });

  it("answers the conflicts and a running job without touching anything", async () => {
    await openFolder(["a", "b"]);
    engine.openBatchRename();
    useOps({ ...newReplaceOp(), find: ".*", replace: "same", regex: true });
    expect(await engine.executeBatchRename()).toEqual({ ok: false, message: "There are conflicts in the preview." });
    useOps({ ...newCaseOp(), caseMode: "upper" });
    store.setAppStore("job", { id: "j", kind: "copy", done: 0, total: 1, filesDone: 0, current: "" });
    expect(await engine.executeBatchRename()).toEqual({ ok: false, message: "A job is running." });
    expect(renames()).toEqual([]);
  });
});

describe("a failed step", () => {
  // fact, setup, the message, the renames made (in order), the names afterwards
  const cases: [string, () => void, string, string[], string[]][] = [
    [
      "at a dangling link is undone",
      () => dangling.add("/w/B"),
      "Error: Already exists: /w/B",
      ["a→A", "b→B", "A→a"],
      ["a", "b", "c"],
    ],
    [
      "at the third step undoes the second, then the first",
      () => failing.push([/^c→C$/, "Permission denied (os error 13)"]),
      "Error: Permission denied (os error 13)",
      ["a→A", "b→B", "c→C", "B→b", "A→a"],
      ["a", "b", "c"],
    ],
    [
      "names the item an undo could not bring back",
      () => {
        failing.push([/^c→C$/, "Permission denied (os error 13)"], [/^B→b$/, "Device or resource busy (os error 16)"]);
      },
      "Error: Permission denied (os error 13) · B → b",
      ["a→A", "b→B", "c→C", "B→b", "A→a"],
      ["B", "a", "c"],
    ],
  ];

  it.each(cases)("%s", async (_fact, setup, message, made, after) => {
    await openFolder(["a", "b", "c"]);
    setup();
    engine.openBatchRename();
    useOps({ ...newCaseOp(), caseMode: "upper" });
    const outcome = await engine.executeBatchRename();
    expect(outcome.ok).toBe(false);
    expect(outcome.message).toEqual(message);
    expect(renames()).toEqual(made);
    expect(Object.keys(sizes()).sort()).toEqual(after);
    expect(engine.renameTarget()).not.toBeNull();
  });

  it("in the second phase names where each item was left, not a step it never got back to", async () => {
    await openFolder(["1", "2"]);
    store.sortBy("left", "name"); // descending: "2" becomes "1" and "1" becomes "2"
    engine.openBatchRename();
    useOps({ ...newReplaceOp(), find: "^\\d$", replace: "{n}", regex: true });
    failing.push([/^\.__rn_\d+_1__→2$/, "Permission denied (os error 13)"], [/^1→\.__rn_\d+_0__$/, "Device or resource busy (os error 16)"]);
    const outcome = await engine.executeBatchRename();
    expect(outcome.message).toMatch(/^Error: Permission denied \(os error 13\) · 1 → 2 · \.__rn_\d+_1__ → 1$/);
  });
});

describe("stored settings", () => {
  const stored = (value: unknown) => localStorage.setItem("tandemix:rename:v1", typeof value === "string" ? value : JSON.stringify(value));
  const reload = async () => {
    ({ shell, store } = await loadStoreWithFakeShell());
    return import("./batchRename");
  };

  // fact, stored value, the operation list read
  const cases: [string, unknown, RenameOp[]][] = [
    ["nothing stored", undefined, [newReplaceOp()]],
    ["no JSON", "{not json", [newReplaceOp()]],
    ["a number", 5, [newReplaceOp()]],
    ["null", null, [newReplaceOp()]],
    ["an operation of unknown kind is dropped", { last: { ops: [{ kind: "zap" }, { kind: "case", scope: "base", caseMode: "upper" }] } }, [{ ...newCaseOp(), caseMode: "upper" }]],
    [
      "a mistyped field takes its default",
      { last: { ops: [{ kind: "add", prefix: 7, numberStart: "5", numberPad: 3, numberPos: "sometimes" }] } },
      [{ ...newAddOp(), numberPad: 3 }],
    ],
    ["an empty list is one replace operation", { last: { ops: [] } }, [newReplaceOp()]],
    ["only unknown kinds is one replace operation", { last: { ops: [{ kind: "x" }, 3, null] } }, [newReplaceOp()]],
    ["a list that is no list", { last: { ops: "all" } }, [newReplaceOp()]],
  ];

  it.each(cases)("%s", async (_fact, value, ops) => {
    if (value !== undefined) stored(value);
    const fresh = await reload();
    expect(fresh.renameOps().ops).toEqual(ops);
  });

  it("drops presets without a name or a list and keeps the rest", async () => {
    stored({ presets: [{ name: "ok", ops: [{ kind: "case", caseMode: "lower" }] }, { ops: [] }, { name: "  ", ops: [] }, { name: "no ops" }, "x"] });
    const fresh = await reload();
    expect(fresh.renamePresets()).toEqual([{ name: "ok", ops: [{ ...newCaseOp(), caseMode: "lower" }] }]);
  });

  it("saves presets, replaces one of the same name, applies a copy and deletes", async () => {
    useOps({ ...newCaseOp(), caseMode: "upper" });
    engine.saveRenamePreset("  caps ");
    engine.saveRenamePreset("");
    useOps({ ...newCaseOp(), caseMode: "lower" });
    engine.saveRenamePreset("small");
    useOps({ ...newCaseOp(), caseMode: "title" });
    engine.saveRenamePreset("caps");
    expect(engine.renamePresets().map((p) => [p.name, (p.ops[0] as { caseMode: string }).caseMode])).toEqual([
      ["small", "lower"],
      ["caps", "title"],
    ]);

    engine.applyRenamePreset("small");
    engine.updateRenameOp(0, { caseMode: "upper" });
    expect((engine.renamePresets()[0].ops[0] as { caseMode: string }).caseMode).toBe("lower");

    engine.deleteRenamePreset("caps");
    const fresh = await reload();
    expect(fresh.renamePresets().map((p) => p.name)).toEqual(["small"]);
    expect(fresh.renameOps().ops).toEqual([{ ...newCaseOp(), caseMode: "upper" }]);
  });
});

describe("the dialog", () => {
  async function mountDialog() {
    const web = await import("solid-js/web");
    const { BatchRenameDialog } = await import("./BatchRenameDialog");
    const { ModalHost } = await import("../frame/modalDialogs");
    const root = document.createElement("div");
    document.body.appendChild(root);
    dispose = web.render(() => [web.createComponent(BatchRenameDialog, {}), web.createComponent(ModalHost, {})], root);
  }
  const settle = async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
  };
  const doButton = () => document.querySelector<HTMLButtonElement>(".rn-buttons .primary")!;
  const key = (target: Element, init: KeyboardEventInit) =>
    target.dispatchEvent(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));

  it("marks both duplicates, a slash and an empty name, and keeps Rename disabled", async () => {
    await openFolder(["a.txt", "b.txt", "c.txt", "d.txt"]);
    await mountDialog();
    engine.openBatchRename();
    useOps({ ...newReplaceOp(), scope: "base", find: "^[ab]$", replace: "x", regex: true });
    engine.addRenameOp("replace");
    engine.updateRenameOp(1, { scope: "base", find: "^c$", replace: "c/d", regex: true });
    engine.addRenameOp("replace");
    engine.updateRenameOp(2, { scope: "full", find: "^d\\.txt$", replace: "", regex: true });
    await settle();
    const rows = [...document.querySelectorAll(".rn-pv-row")].map((r) => [r.className.split(" ")[1], r.querySelector(".rn-pv-new")!.textContent]);
    expect(rows).toEqual([
      ["err", "Duplicate name"],
      ["err", "Duplicate name"],
      ["err", "Invalid character /"],
      ["err", "Empty name"],
    ]);
    expect(document.querySelector(".rn-status")!.textContent).toBe("Renaming 0 of 4 items · conflicts");
    expect(doButton().disabled).toBe(true);
  });

  it("runs on Ctrl+Enter once, not again while running, and shows a failure", async () => {
    await openFolder(["a", "b"]);
    failing.push([/^b→B$/, "Permission denied (os error 13)"]);
    await mountDialog();
    engine.openBatchRename();
    useOps({ ...newCaseOp(), caseMode: "upper" });
    await settle();
    expect(document.querySelector(".rn-status")!.textContent).toBe("Renaming 2 of 2 items");
    const held = shell.hold("rename_path");
    const box = document.querySelector(".modal-rename2")!;
    key(box, { key: "Enter", ctrlKey: true });
    await held.reached();
    expect(doButton().disabled).toBe(true);
    key(box, { key: "Enter", ctrlKey: true });
    held.stop();
    held.releaseAll();
    await settle();
    expect(renames()).toEqual(["a→A", "b→B", "A→a"]);
    expect(document.querySelector(".rename-error")!.textContent).toBe("Error: Permission denied (os error 13)");
  });

  it("draws only the rows in view of a long preview, and the later ones once scrolled there", async () => {
    const files = Array.from({ length: 2000 }, (_, i) => `n${String(i).padStart(4, "0")}`);
    await openFolder(files);
    await mountDialog();
    engine.openBatchRename();
    useOps({ ...newCaseOp(), caseMode: "upper" });
    await settle();
    const shown = () => [...document.querySelectorAll(".rn-pv-row .rn-pv-new")].map((e) => e.textContent);
    expect(shown().length).toBeLessThan(100);
    expect(shown()[0]).toBe("N0000");
    expect(document.querySelector(".rn-status")!.textContent).toBe("Renaming 2000 of 2000 items");
    const preview = document.querySelector<HTMLElement>(".rn-preview")!;
    preview.scrollTop = 1500 * 24;
    preview.dispatchEvent(new Event("scroll"));
    await settle();
    expect(shown()).toContain("N1500");
    expect(shown()).not.toContain("N0000");
  });

  it("closes on Escape and on the backdrop, not on a click inside", async () => {
    await openFolder(["a"]);
    await mountDialog();
    engine.openBatchRename();
    await settle();
    document.querySelector(".rn-body")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect(engine.renameTarget()).not.toBeNull();
    key(document.querySelector(".rn-ops input")!, { key: "Escape" });
    expect(engine.renameTarget()).toBeNull();
    engine.openBatchRename();
    await settle();
    document.querySelector(".modal-backdrop")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect(engine.renameTarget()).toBeNull();
  });
});

describe("keys of the window", () => {
  it("Ctrl+R opens the dialog, Ctrl+Shift+R reloads, and nothing opens during a job", async () => {
    await openFolder(["a", "b"]);
    const { keyHandler } = await import("../frame/keyHandler");
    const press = (init: KeyboardEventInit) => keyHandler(new KeyboardEvent("keydown", { bubbles: true, cancelable: true, ...init }));

    const listed = shell.callsOf("list_dir").length;
    press({ key: "R", ctrlKey: true, shiftKey: true });
    expect(engine.renameTarget()).toBeNull();
    await vi.waitFor(() => expect(shell.callsOf("list_dir").length).toBe(listed + 1));

    store.setAppStore("job", { id: "j", kind: "copy", done: 0, total: 1, filesDone: 0, current: "" });
    press({ key: "r", ctrlKey: true });
    expect(engine.renameTarget()).toBeNull();

    store.setAppStore("job", null);
    press({ key: "r", ctrlKey: true });
    expect(engine.renameTarget()!.items.map((e) => e.name)).toEqual(["a", "b"]);
  });

  it("the row menu offers the dialog for two or more entries", async () => {
    await openFolder(["a", "b", "c"], ["a", "b"]);
    const { rowMenu } = await import("./paneMenu");
    const multi = () =>
      rowMenu("left").find((entry) => entry.kind === "item" && entry.key === "pane.ctx.multiRename") as
        | { label: string; run?: () => void }
        | undefined;
    expect(multi()).toMatchObject({ label: "Batch rename… (2) Ctrl+R" });
    multi()!.run!();
    expect(engine.renameTarget()!.items.map((e) => e.name)).toEqual(["a", "b"]);
    store.setAppStore("left", "selected", new Set(["/w/a"]));
    expect(multi()).toBeUndefined();
  });
});
