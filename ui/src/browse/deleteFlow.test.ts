// The delete flow's routes and the undo slot, over the fake shell with the real dialogs and job bar.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Args } from "../frame/storeFakeShell";
import { clickButton, dialogsShow, loadJobs, settle, unload, type JobsKit } from "../jobs/jobsTestKit";

let K: JobsKit;
let D: typeof import("./deleteFlow");
const NET = "/Volumes/net/share";

// The page's types do not describe node: the module is named at run time.
const fsModule = "node:fs";
const fs = (await import(/* @vite-ignore */ fsModule)) as { readFileSync(path: string, encoding: "utf8"): string };
const root = decodeURIComponent(import.meta.url.replace(/^file:\/\//, "")).replace(/\/ui\/src\/.*$/, "");
// What the native staging answers when every path was deleted meanwhile, as its own test checks.
const allVanished = JSON.parse(fs.readFileSync(`${root}/native/shell/testdata/staged_delete_all_vanished.json`, "utf8"));
// What the bridge answers when staging is refused (a move across mounts), as its own test checks.
const undoUnavailable = JSON.parse(fs.readFileSync(`${root}/native/shell/testdata/staged_delete_undo_unavailable.json`, "utf8"));

const staged = (args: Args) => ({
  token: "t",
  items: (args.paths as string[]).map((path) => ({ original: path, staged: `${path}.staged` })),
});

beforeEach(async () => {
  K = await loadJobs();
  D = await import("./deleteFlow");
  for (const name of ["finalize_staged_delete", "undo_staged_delete", "move_to_trash", "delete_permanently", "force_delete_admin", "run_network_delete", "cleanup_expired_undo"]) {
    K.shell.on(name, () => null);
  }
  K.shell.on("stage_delete_for_undo", staged);
  K.shell.on("paths_have_trash", () => true);
  K.shell.on("undo_keep_ms", () => 600_000);
  K.shell.folder("/src", ["a.txt", "b.txt", "c.txt"]);
  K.shell.folder(NET, ["x.txt", "y/"]);
  K.shell.folder("/mixed", ["a.txt"]);
  await K.store.navigateTo("left", "/src");
  await K.store.navigateTo("right", NET);
  K.shell.calls = [];
});

afterEach(async () => {
  vi.useRealTimers();
  const slot = D.undoSlot();
  if (slot) clearTimeout(slot.timer);
  await unload(K);
});

/** Makes `pane` active with exactly these entries selected. */
function select(pane: "left" | "right", names: string[]): void {
  K.store.setActivePane(pane);
  const entries = K.store.appStore[pane].entries;
  names.forEach((name, i) => {
    const index = entries.findIndex((e) => e.name === name);
    expect(index, name).toBeGreaterThanOrEqual(0);
    if (i === 0) K.store.selectOnly(pane, index);
    else K.store.toggleSelect(pane, index);
  });
}

// The flow's own calls: navigation's reload (listing, watching, its network test of the folder)
// and the one question for the undo time left out.
const names = () =>
  K.shell.calls
    .filter((c) => !["list_dir", "path_exists", "watch_path", "navigation_root", "undo_keep_ms"].includes(c.name))
    .filter((c) => !(c.name === "path_is_network" && K.shell.folders.has(String(c.args.path))))
    .map((c) => c.name);
const reloads = (path: string) => K.shell.callsOf("list_dir").filter((a) => a.path === path).length;

describe("deleteSelection routes", () => {
  it("asks with the local wording, stages, and installs the slot; ⇧ asks nothing but still tests the network first", async () => {
    select("left", ["a.txt"]);
    const run = D.deleteSelection();
    await dialogsShow(["Move to Trash?: \"a.txt\" will be moved to the Trash."]);
    clickButton("Delete");
    await run;
    expect(names()).toEqual(["path_is_network", "paths_have_trash", "stage_delete_for_undo"]);
    expect(D.undoSlot()?.items).toEqual([{ original: "/src/a.txt", staged: "/src/a.txt.staged" }]);

    K.shell.calls = [];
    select("left", ["b.txt", "c.txt"]);
    await D.deleteSelection(true);
    expect(document.querySelector(".modal")).toBeNull();
    // The first local entry decides: the test stops there.
    expect(names()).toEqual(["path_is_network", "stage_delete_for_undo", "finalize_staged_delete"]);
    expect(reloads("/src")).toBe(1);
  });

  it("on a volume without a Trash the question says the items go for good after the undo time; the slot still comes", async () => {
    // The native answers on a tmpfs: no Trash, and the staging in the volume's own undo folder.
    K.shell.on("paths_have_trash", () => false);
    K.shell.on("stage_delete_for_undo", () =>
      JSON.parse(
        '{"token":"4242-1754300000000000000","items":[{"original":"/src/a.txt","staged":"/src/.TandemixUndo/4242-1754300000000000000/0-a.txt"}]}',
      ),
    );
    select("left", ["a.txt"]);
    const run = D.deleteSelection();
    await dialogsShow([
      "Delete permanently?: \"a.txt\" is on a drive without a Trash. The deletion can be undone for ten minutes; after that the item is deleted permanently.",
    ]);
    clickButton("Delete permanently");
    await run;
    expect(K.shell.callsOf("paths_have_trash")).toEqual([{ paths: ["/src/a.txt"] }]);
    expect(D.undoSlot()?.items).toEqual([
      { original: "/src/a.txt", staged: "/src/.TandemixUndo/4242-1754300000000000000/0-a.txt" },
    ]);
  });

  it("a cancelled question ends the flow without a reload", async () => {
    select("left", ["a.txt", "b.txt"]);
    const run = D.deleteSelection();
    await dialogsShow(["Move to Trash?: 2 items will be moved to the Trash."]);
    clickButton("Cancel");
    await run;
    expect(names()).toEqual(["path_is_network", "paths_have_trash"]);
    expect(reloads("/src")).toBe(0);
  });

  it.each([
    ["local first", ["/mixed/1-local.txt", `${NET}/2-net.txt`], ["/mixed/1-local.txt"]],
    ["network first", [`${NET}/1-net.txt`, "/mixed/2-local.txt"], [`${NET}/1-net.txt`, "/mixed/2-local.txt"]],
  ])("a mixed selection (%s) is staged, never deleted for good, and shows the refusal", async (_, paths, tested) => {
    const template = K.store.appStore.right.entries[0];
    K.shell.folders.set("/mixed", paths.map((path) => ({ ...template, path, name: path.slice(path.lastIndexOf("/") + 1), isDir: false })));
    await K.store.navigateTo("left", "/mixed");
    const net = paths.find((path) => path.startsWith(NET));
    K.shell.on("stage_delete_for_undo", () => {
      throw `NETWORK_DELETE_DIRECT: ${net}`;
    });
    K.store.setActivePane("left");
    K.store.selectOnly("left", 0);
    K.store.toggleSelect("left", 1);
    K.shell.calls = [];
    await D.deleteSelection(true);
    // Asked in order, up to the first entry that is not on the network.
    expect(K.shell.callsOf("path_is_network").map((a) => a.path).filter((p) => p !== "/mixed")).toEqual(tested);
    expect(K.shell.callsOf("run_network_delete")).toEqual([]);
    expect(K.shell.callsOf("stage_delete_for_undo")).toEqual([{ paths }]);
    await dialogsShow([`Error: Error: NETWORK_DELETE_DIRECT: ${net}`]);
    expect(D.undoSlot()).toBeNull();
  });

  it("deletes an all-network selection for good as a job with the permanent wording, and clears the job", async () => {
    select("right", ["x.txt", "y"]);
    const gate = K.shell.hold("run_network_delete");
    const run = D.deleteSelection();
    await dialogsShow(["Delete permanently?: 2 items are on a network drive and have no Trash. They will be deleted permanently."]);
    clickButton("Delete permanently");
    await gate.reached();
    expect(K.store.appStore.job).toMatchObject({ kind: "delete", done: 0, total: 0 });
    const args = K.shell.callsOf("run_network_delete")[0];
    expect(args.paths).toEqual([`${NET}/y`, `${NET}/x.txt`]);  // as shown: folders first
    expect(args.jobId).toBe(K.store.appStore.job?.id);
    K.shell.on("cancel_job", () => null);
    clickButton("Cancel");  // the job bar's
    expect(K.shell.callsOf("cancel_job")).toEqual([{ jobId: args.jobId }]);
    gate.releaseAll();
    await run;
    expect(K.store.appStore.job).toBeNull();
    expect(K.shell.callsOf("stage_delete_for_undo")).toEqual([]);
    expect(D.undoSlot()).toBeNull();
  });

  it("NETWORK_BUSY on the network route shows only its alert", async () => {
    K.shell.on("run_network_delete", () => {
      throw `NETWORK_BUSY\u001f${NET}/x.txt`;
    });
    select("right", ["x.txt"]);
    const run = D.deleteSelection(true);
    await dialogsShow(["Cannot delete: “x.txt” is still in use or the folder is not empty. Please close any open files and try again."]);
    clickButton("OK");
    await run;
    await settle();
    expect(document.querySelector(".modal")).toBeNull();
    expect(K.store.appStore.job).toBeNull();
  });

  it("a rejected network test counts as local", async () => {
    K.shell.on("path_is_network", () => {
      throw "mount table unreadable";
    });
    select("right", ["x.txt"]);
    await D.deleteSelection(true);
    expect(K.shell.callsOf("stage_delete_for_undo")).toEqual([{ paths: [`${NET}/x.txt`] }]);
    expect(K.shell.callsOf("run_network_delete")).toEqual([]);
  });

  describe("a refused staging (UNDO_UNAVAILABLE)", () => {
    const refuse = () =>
      K.shell.on("stage_delete_for_undo", () => {
        throw undoUnavailable.error;
      });
    const permanentQuestion = "Delete permanently?: 2 items cannot be kept aside for undoing here. They will be deleted permanently; this cannot be undone.";

    // Deletes a.txt and b.txt, agrees to the local question and answers the permanent one.
    const deleteBoth = async (answer: string) => {
      refuse();
      select("left", ["a.txt", "b.txt"]);
      const run = D.deleteSelection();
      await dialogsShow(["Move to Trash?: 2 items will be moved to the Trash."]);
      clickButton("Delete");
      await dialogsShow([permanentQuestion]);
      clickButton(answer);
      await run;
    };

    it("asks the permanent question after the local one and deletes for good; nothing goes to the Trash, no slot", async () => {
      await deleteBoth("Delete permanently");
      expect(names()).toEqual(["path_is_network", "paths_have_trash", "stage_delete_for_undo", "delete_permanently"]);
      expect(K.shell.callsOf("delete_permanently")).toEqual([{ paths: ["/src/a.txt", "/src/b.txt"] }]);
      expect(D.undoSlot()).toBeNull();
      expect(reloads("/src")).toBe(1);
    });

    it("declining deletes nothing and says nothing", async () => {
      await deleteBoth("Cancel");
      await settle();
      expect(document.querySelector(".modal")).toBeNull();
      expect(K.shell.callsOf("delete_permanently")).toEqual([]);
      expect(K.shell.callsOf("move_to_trash")).toEqual([]);
    });

    it("with ⇧ it asks nothing, as on network locations; a failed delete shows its error", async () => {
      refuse();
      select("left", ["a.txt"]);
      await D.deleteSelection(true);
      expect(document.querySelector(".modal")).toBeNull();
      expect(K.shell.callsOf("delete_permanently")).toEqual([{ paths: ["/src/a.txt"] }]);

      K.shell.on("delete_permanently", () => {
        throw "/src/b.txt: Permission denied (os error 13)";
      });
      select("left", ["b.txt"]);
      await D.deleteSelection(true);
      await dialogsShow(["Error: Error: /src/b.txt: Permission denied (os error 13)"]);
      expect(D.undoSlot()).toBeNull();
    });
  });

  it.each([
    ["NEEDS_ADMIN: /src/a.txt", "Move to Trash?: \"a.txt\" is protected and cannot be moved to the Trash.\n\nPermanently delete as administrator?"],
    ["/src/a.txt: Permission denied (os error 13)", "Move to Trash?: Move to Trash failed:\n/src/a.txt: Permission denied (os error 13)\n\nPermanently delete as administrator?"],
  ])("%s leads to the administrator offer; accepting deletes as admin", async (error, offer) => {
    K.shell.on("stage_delete_for_undo", () => {
      throw error;
    });
    select("left", ["a.txt", "b.txt"]);
    const run = D.deleteSelection(true);
    await dialogsShow([offer]);
    clickButton("Delete as admin");
    await run;
    expect(K.shell.callsOf("force_delete_admin")).toEqual([{ paths: ["/src/a.txt", "/src/b.txt"] }]);
    expect(reloads("/src")).toBe(1);
  });

  it("a declined offer reloads once and says nothing; a copy job started during the offer survives", async () => {
    K.shell.on("stage_delete_for_undo", () => {
      throw "NEEDS_ADMIN: /src/a.txt";
    });
    select("left", ["a.txt"]);
    const run = D.deleteSelection(true);
    await dialogsShow(["Move to Trash?: \"a.txt\" is protected and cannot be moved to the Trash.\n\nPermanently delete as administrator?"]);
    K.control.showJob("job-copy", "copy", 3);
    clickButton("Cancel");
    await run;
    await settle();
    expect(document.querySelector(".modal")).toBeNull();
    expect(K.shell.callsOf("force_delete_admin")).toEqual([]);
    expect(reloads("/src")).toBe(1);
    expect(K.store.appStore.job?.id).toBe("job-copy");
  });

  it.each([
    ["Befehl fehlgeschlagen", "Befehl fehlgeschlagen"],
    ["err.admin.noAuthService", "Deleting as administrator needs the desktop's authentication service (polkit), which cannot be reached. Nothing was deleted."],
  ])("a failed administrator delete shows its error (%s)", async (error, shown) => {
    K.shell.on("stage_delete_for_undo", () => {
      throw "NEEDS_ADMIN: /src/a.txt";
    });
    K.shell.on("force_delete_admin", () => {
      throw error;
    });
    select("left", ["a.txt"]);
    const run = D.deleteSelection(true);
    await vi.waitFor(() => expect(document.querySelector(".modal")).not.toBeNull());
    clickButton("Delete as admin");
    await run;
    await dialogsShow([`Error: Error: ${shown}`]);
  });
});

describe("the undo slot", () => {
  const items = (name: string) => [{ original: `/src/${name}`, staged: `/src/${name}.staged` }];
  const flush = async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  };

  it("a second deletion finalises the first, and undo brings back only the second", async () => {
    select("left", ["a.txt"]);
    await D.deleteSelection(true);
    select("left", ["b.txt"]);
    await D.deleteSelection(true);
    expect(K.shell.callsOf("finalize_staged_delete")).toEqual([{ items: items("a.txt") }]);
    await D.undoLastDelete();
    expect(K.shell.callsOf("undo_staged_delete")).toEqual([{ items: items("b.txt") }]);
    expect(D.undoSlot()).toBeNull();
    await D.undoLastDelete();  // nothing left to undo
    expect(K.shell.callsOf("undo_staged_delete")).toHaveLength(1);
  });

  it("an answer without items keeps the old slot", async () => {
    select("left", ["a.txt"]);
    await D.deleteSelection(true);
    const first = D.undoSlot();
    K.shell.on("stage_delete_for_undo", () => ({ token: "t", items: [] }));
    select("left", ["b.txt"]);
    await D.deleteSelection(true);
    expect(D.undoSlot()).toBe(first);
    expect(K.shell.callsOf("finalize_staged_delete")).toEqual([]);
  });

  it("a selection deleted meanwhile by another program: no dialog, no new slot, the old slot still undoes", async () => {
    select("left", ["a.txt"]);
    await D.deleteSelection(true);
    const first = D.undoSlot();
    K.shell.on("stage_delete_for_undo", () => allVanished);
    select("left", ["b.txt", "c.txt"]);
    await D.deleteSelection(true);
    await settle();
    expect(document.querySelector(".modal")).toBeNull();
    expect(K.shell.callsOf("force_delete_admin")).toEqual([]);
    expect(K.shell.callsOf("move_to_trash")).toEqual([]);
    expect(D.undoSlot()).toBe(first);
    expect(K.shell.callsOf("finalize_staged_delete")).toEqual([]);
    expect(reloads("/src")).toBe(2);
    await D.undoLastDelete();
    expect(K.shell.callsOf("undo_staged_delete")).toEqual([{ items: items("a.txt") }]);
  });

  it("runs out at ten minutes, not before; a replaced slot's timer does nothing", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    D.setUndoSlot(items("a.txt"));
    vi.advanceTimersByTime(300_000);
    D.setUndoSlot(items("b.txt"));  // finalises a.txt now
    expect(K.shell.callsOf("finalize_staged_delete")).toEqual([{ items: items("a.txt") }]);
    vi.advanceTimersByTime(300_000);  // a.txt's old timer would fire here
    expect(K.shell.callsOf("finalize_staged_delete")).toHaveLength(1);
    expect(D.undoSlot()?.items).toEqual(items("b.txt"));
    vi.advanceTimersByTime(299_999);
    expect(D.undoSlot()).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(D.undoSlot()).toBeNull();
    expect(K.shell.callsOf("finalize_staged_delete")).toEqual([{ items: items("a.txt") }, { items: items("b.txt") }]);
  });

  it("lasts as long as the program says (a test run shortens it), asked once; a doubtful answer keeps ten minutes", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    K.shell.on("undo_keep_ms", () => 2_000);
    select("left", ["a.txt"]);
    await D.deleteSelection(true);
    vi.advanceTimersByTime(1_999);
    expect(D.undoSlot()?.items).toEqual(items("a.txt"));
    vi.advanceTimersByTime(1);
    expect(D.undoSlot()).toBeNull();
    expect(K.shell.callsOf("finalize_staged_delete")).toEqual([{ items: items("a.txt") }]);
    select("left", ["b.txt"]);
    await D.deleteSelection(true);
    expect(K.shell.callsOf("undo_keep_ms")).toHaveLength(1);
  });

  it.each([["a text", "2000"], ["zero", 0], ["a failure", undefined]])("%s as the undo time keeps ten minutes", async (_, answer) => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    K.shell.on("undo_keep_ms", () => {
      if (answer === undefined) throw "Command undo_keep_ms is unknown";
      return answer;
    });
    select("left", ["a.txt"]);
    await D.deleteSelection(true);
    vi.advanceTimersByTime(599_999);
    expect(D.undoSlot()).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(D.undoSlot()).toBeNull();
  });

  it("a failed undo keeps the slot with its expiry and shows the bare error", async () => {
    D.setUndoSlot(items("a.txt"));
    const expiresAt = D.undoSlot()!.expiresAt;
    K.shell.on("undo_staged_delete", () => {
      throw "/src/a.txt: File exists (os error 17)";
    });
    await D.undoLastDelete();
    expect(D.undoSlot()?.expiresAt).toBe(expiresAt);
    expect(D.undoSlot()?.items).toEqual(items("a.txt"));
    await dialogsShow(["Error: /src/a.txt: File exists (os error 17)"]);  // not inside "Error: {msg}"
  });

  it("a deletion during an awaited undo keeps its own slot", async () => {
    D.setUndoSlot(items("a.txt"));
    const gate = K.shell.hold("undo_staged_delete");
    const undo = D.undoLastDelete();
    await gate.reached();
    select("left", ["b.txt"]);
    await D.deleteSelection(true);
    gate.releaseAll();
    await undo;
    await flush();
    expect(D.undoSlot()?.items).toEqual(items("b.txt"));
  });

  it("a Trash refusal at finalizing or clean-up is reported once, and the clean-up still rejects", async () => {
    vi.useFakeTimers();
    // The native answer of a finalizing whose Trash is blocked.
    const refusal = "Papierkorb: /media/stick/a.txt: Operation not supported (os error 95)";
    K.shell.on("finalize_staged_delete", () => {
      throw refusal;
    });
    K.shell.on("cleanup_expired_undo", () => {
      throw refusal;
    });
    select("left", ["a.txt"]);
    await D.deleteSelection(true);
    await vi.advanceTimersByTimeAsync(D.undoKeepMs);
    await expect(D.runUndoCleanup()).rejects.toBe(refusal);
    await expect(D.runUndoCleanup()).rejects.toBe(refusal);
    vi.useRealTimers();
    await dialogsShow([
      `Error: Deleted items could not be moved to the Trash and stay in the hidden undo folder of their drive:\n${refusal}`,
    ]);
  });

  it("runUndoCleanup passes the clean-up's failure on", async () => {
    K.shell.on("cleanup_expired_undo", () => {
      throw "disk full";
    });
    await expect(D.runUndoCleanup()).rejects.toBe("disk full");
  });
});

describe("keys and the toolbar's undo", () => {
  function press(key: string, init: KeyboardEventInit = {}): boolean {
    const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
    document.body.dispatchEvent(event);
    return event.defaultPrevented;
  }

  async function wire() {
    const { keyHandler } = await import("../frame/keyHandler");
    document.addEventListener("keydown", keyHandler);
    return () => document.removeEventListener("keydown", keyHandler);
  }

  it.each([
    ["F8", {}],
    ["Delete", {}],
    ["Backspace", { ctrlKey: true }],
  ])("%s asks, and with ⇧ deletes without asking", async (key, init) => {
    const unwire = await wire();
    select("left", ["a.txt"]);
    expect(press(key, init)).toBe(true);
    await dialogsShow(["Move to Trash?: \"a.txt\" will be moved to the Trash."]);
    clickButton("Cancel");
    await settle();
    expect(press(key, { ...init, shiftKey: true })).toBe(true);
    await vi.waitFor(() => expect(K.shell.callsOf("stage_delete_for_undo")).toEqual([{ paths: ["/src/a.txt"] }]));
    expect(document.querySelector(".modal")).toBeNull();
    unwire();
  });

  it("Ctrl+Z undoes only while a slot exists, and ↶ is enabled exactly then", async () => {
    const unwire = await wire();
    const web = await import("solid-js/web");
    const { Toolbar } = await import("../frame/Toolbar");
    const holder = document.createElement("div");
    document.body.appendChild(holder);
    const none = () => {};
    const dispose = web.render(
      () =>
        web.createComponent(Toolbar, {
          theme: () => "auto",
          language: () => "en",
          refreshing: () => false,
          onRefresh: none,
          toolbarRef: none,
          syncCentreRef: none,
        } as never),
      holder,
    );
    const undoButton = () => [...holder.querySelectorAll("button")].find((b) => b.textContent?.trim() === "↶")!;
    expect(undoButton().disabled).toBe(true);
    expect(press("z", { ctrlKey: true })).toBe(false);
    expect(K.shell.callsOf("undo_staged_delete")).toEqual([]);

    select("left", ["a.txt"]);
    await D.deleteSelection(true);
    expect(undoButton().disabled).toBe(false);
    expect(press("z", { ctrlKey: true })).toBe(true);
    await vi.waitFor(() => expect(undoButton().disabled).toBe(true));
    expect(K.shell.callsOf("undo_staged_delete")).toHaveLength(1);
    dispose();
    unwire();
  });

  it.each([
    ["Ctrl+Shift+Z", { ctrlKey: true, shiftKey: true }],
    ["Ctrl+Z with Caps Lock", { ctrlKey: true }],
  ])("%s (key \"Z\") undoes as Ctrl+Z does", async (_, init) => {
    const unwire = await wire();
    select("left", ["a.txt"]);
    await D.deleteSelection(true);
    expect(press("Z", init)).toBe(true);
    await vi.waitFor(() => expect(D.undoSlot()).toBeNull());
    expect(K.shell.callsOf("undo_staged_delete")).toEqual([{ items: [{ original: "/src/a.txt", staged: "/src/a.txt.staged" }] }]);
    unwire();
  });
});
