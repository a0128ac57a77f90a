// The sidebar in jsdom: its start-up sequence and poll, how it looks while the commands of volumes
// and drives are not available, the favourites' edits, the menus, ejecting, remote desktop and the
// sync-profile buttons.
import { beforeEach, describe, expect, it, vi } from "vitest";
import { createSidebarKit, useSidebarTestTimers, type SidebarKit, type SidebarKitOptions } from "./sidebarTestKit";

let kit: SidebarKit;

async function start(options: SidebarKitOptions = {}) {
  kit = await createSidebarKit(options);
  await kit.mount();
}

/** True when `steps` occur in `calls` in this order (other calls in between). */
function inOrder(calls: string[], steps: string[]): boolean {
  let at = 0;
  for (const call of calls) if (call === steps[at]) at++;
  return at === steps.length;
}

const count = (name: string) => kit.commands().filter((c) => c === name).length;
const favorites = () => kit.labels(kit.section("Favorites"));
const saves = () => kit.shell.callsOf("save_favorites").map((a) => (a.favs as { name: string }[]).map((f) => f.name));
const favoriteRow = (name: string) => kit.section("Favorites").find((r) => r.querySelector(".sb-label")?.textContent === name)!;
const volumes = [
  { name: "USB", path: "/media/u/USB", kind: "local" },
  { name: "share", path: "/media/u/share", kind: "network" },
  { name: "drive", path: "/mnt/drive", kind: "remote" },
];

useSidebarTestTimers(() => kit);

describe("start-up", () => {
  it("imports, loads the favourites, the devices and remote desktop in order, then polls every 5000 ms", async () => {
    await start();
    const sequence = [
      "import_portavia_object_storage_profiles",
      "load_favorites",
      "list_volumes",
      "list_network_bookmarks",
      "remote_mounts",
      "rdp_profiles",
    ];
    expect(inOrder(kit.commands(), sequence)).toBe(true);
    // The mounts effect has read the devices once more, at once.
    expect([count("list_volumes"), count("list_network_bookmarks"), count("remote_mounts")]).toEqual([2, 2, 2]);
    expect(favorites()).toEqual(["Home", "Docs"]);
    await vi.advanceTimersByTimeAsync(4999);
    expect(count("list_volumes")).toBe(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(count("list_volumes")).toBe(3);
    await vi.advanceTimersByTimeAsync(10_000);
    expect([count("list_volumes"), count("remote_mounts"), count("rdp_profiles")]).toEqual([5, 5, 1]);
  });

  it("reads the devices again when the mounts change", async () => {
    await start();
    kit.store.notifyMountsChanged();
    await kit.settle();
    expect(count("list_volumes")).toBe(3);
  });

  it.each([
    ["a failed load shows one unsaved Home at the home folder", "/home/u", ["Home"]],
    ["without a home folder either, no favourites and the rest goes on", null, []],
  ] as const)("%s", async (_, home, shown) => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    kit = await createSidebarKit();
    kit.shell.on("load_favorites", () => {
      throw "[json.exception.parse_error.101] parse error";
    });
    kit.shell.on("home_dir", () => {
      if (home === null) throw "Home-Verzeichnis nicht gefunden";
      return home;
    });
    await kit.mount();
    expect(favorites()).toEqual(shown);
    if (home) expect(kit.section("Favorites")[0].title).toBe(home);
    expect(log).toHaveBeenCalledWith("loadFavorites:", "[json.exception.parse_error.101] parse error");
    expect(count("save_favorites")).toBe(0);
    expect(count("rdp_profiles")).toBe(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(count("list_volumes")).toBe(3);
  });

  it("starts no poll when it was hidden before its first load ended", async () => {
    kit = await createSidebarKit();
    const held = kit.shell.hold("load_favorites");
    await kit.mount();
    await held.reached();
    kit.dispose();
    held.release();
    await kit.settle();
    const before = count("list_volumes");
    await vi.advanceTimersByTimeAsync(20_000);
    expect(count("list_volumes")).toBe(before);
  });

  it("reads only the remote-desktop profiles again on window focus, and nothing once hidden", async () => {
    await start();
    const before = kit.commands().length;
    window.dispatchEvent(new Event("focus"));
    await kit.settle();
    expect(kit.commands().slice(before)).toEqual(["rdp_profiles"]);
    kit.dispose();
    window.dispatchEvent(new Event("focus"));
    window.dispatchEvent(new CustomEvent("tandemix:open-favorite", { detail: 0 }));
    await vi.advanceTimersByTimeAsync(10_000);
    expect(kit.commands().slice(before)).toEqual(["rdp_profiles"]);
  });
});

describe("while volumes and drives are not available", () => {
  it("shows no volume, the network header alone, the stored sync profiles, no remote desktop, and stays quiet", async () => {
    const quiet = (["error", "warn", "log", "info"] as const).map((level) => vi.spyOn(console, level));
    await start({ stored: { "tandemix:sync-profiles:v1": [{ id: "sync-1", name: "Backup", src: "/a", dst: "/b" }] } });
    expect(kit.headers()).toEqual(["Favorites", "Volumes", "Network", "Sync profiles"]);
    expect(kit.labels(kit.section("Volumes"))).toEqual(["none"]);
    expect(kit.section("Network")).toEqual([]);
    const add = kit.sidebar().querySelectorAll<HTMLButtonElement>(".sb-add");
    expect([add[0].disabled, add[1].disabled, add[1].title]).toEqual([false, false, "Add network drive"]);
    expect(kit.labels(kit.section("Sync profiles"))).toEqual(["Backup"]);
    await vi.advanceTimersByTimeAsync(15_000);
    expect(count("list_volumes")).toBe(5);
    expect(kit.dialog()).toBeNull();
    for (const spy of quiet) expect(spy).not.toHaveBeenCalled();

    kit.shell.on("list_volumes", () => [volumes[0]]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(kit.labels(kit.section("Volumes"))).toEqual(["USB"]);
  });

  it("shows none under sync profiles when none is stored", async () => {
    await start();
    expect(kit.labels(kit.section("Sync profiles"))).toEqual(["none"]);
  });
});

describe("favourites", () => {
  async function addFrom(folder: string) {
    kit.shell.folder(folder, []);
    await kit.store.navigateTo("left", folder);
    await kit.settle();
    kit.sidebar().querySelector<HTMLButtonElement>(".sb-add")!.click();
    await kit.settle();
  }

  it.each([
    ["the root is named /", "/", ["Home", "Docs", "/"]],
    ["a folder by its last segment", "/home/u/work", ["Home", "Docs", "work"]],
  ])("adds %s", async (_, folder, names) => {
    await start();
    await addFrom(folder);
    expect(saves()).toEqual([names]);
    expect(kit.shell.callsOf("save_favorites")[0].favs).toContainEqual({ name: names[2], icon: "\u{1F4C1}", path: folder });
    expect(favorites()).toEqual(names);
  });

  it("refuses a folder that is a favourite already, with a notice", async () => {
    await start();
    await addFrom("/home/u/docs");
    expect(kit.dialog()).toEqual({ title: "Favorites", message: "\u201Cdocs\u201D is already a favorite.", buttons: ["OK"] });
    expect(saves()).toEqual([]);
  });

  // Double click, type, then how the field ends.
  it.each([
    ["blanks only", "   ", "Enter", []],
    ["the same name", " Docs ", "Enter", []],
    ["Escape, then the field goes", "Papers", "Escape", []],
    ["Enter, then the field loses the focus", " Papers ", "Enter", [["Home", "Papers"]]],
  ] as const)("renaming to %s saves only a real change", async (_, text, key, saved) => {
    await start();
    favoriteRow("Docs").dispatchEvent(new MouseEvent("dblclick", { bubbles: true }));
    await kit.settle();
    const field = kit.sidebar().querySelector<HTMLInputElement>(".sb-edit")!;
    expect([field.value, field.title, field.hasAttribute("autofocus")]).toEqual(["Docs", "Rename favorite", true]);
    field.value = text;
    field.dispatchEvent(new InputEvent("input", { bubbles: true }));
    const page = vi.fn();
    window.addEventListener("keydown", page);
    field.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
    window.removeEventListener("keydown", page);
    field.dispatchEvent(new FocusEvent("blur"));
    await kit.settle();
    expect(page).not.toHaveBeenCalled();
    expect(saves()).toEqual(saved);
    expect(kit.sidebar().querySelector(".sb-edit")).toBeNull();
  });

  function drag(from: string, to: string) {
    const data = new Map<string, string>();
    const dataTransfer = { setData: (t: string, v: string) => data.set(t, v), effectAllowed: "", dropEffect: "" };
    const fire = (row: HTMLElement, type: string) => {
      const event = new Event(type, { bubbles: true, cancelable: true });
      Object.defineProperty(event, "dataTransfer", { value: dataTransfer });
      row.dispatchEvent(event);
      return event;
    };
    fire(favoriteRow(from), "dragstart");
    const over = fire(favoriteRow(to), "dragover");
    const marked = favoriteRow(to).classList.contains("drop-target");
    fire(favoriteRow(to), "drop");
    fire(favoriteRow(from), "dragend");
    return { data, dataTransfer, allowed: over.defaultPrevented, marked };
  }

  it.each([
    ["the first onto the third", "A", "C", [["B", "C", "A"]]],
    ["the third onto the first", "C", "A", [["C", "A", "B"]]],
    ["one onto itself", "B", "B", []],
  ])("dragging %s moves it there", async (_, from, to, saved) => {
    await start({ favorites: ["A", "B", "C"].map((name) => ({ name, icon: "x", path: `/${name}` })) });
    const { data, dataTransfer, allowed, marked } = drag(from, to);
    expect([allowed, marked, dataTransfer.effectAllowed, dataTransfer.dropEffect]).toEqual([true, true, "move", "move"]);
    expect(data.get("application/x-fav-idx")).toBe(String(["A", "B", "C"].indexOf(from)));
    await kit.settle();
    expect(saves()).toEqual(saved);
    expect(kit.sidebar().querySelector(".drop-target")).toBeNull();
  });

  it("opens the favourite a shortcut names, and nothing for one that does not exist", async () => {
    await start();
    kit.shell.folder("/home/u/docs", []);
    kit.store.setActivePane("right");
    window.dispatchEvent(new CustomEvent("tandemix:open-favorite", { detail: 2 }));
    await kit.settle();
    expect(kit.store.appStore.right.cwd).toBe("");
    window.dispatchEvent(new CustomEvent("tandemix:open-favorite", { detail: 1 }));
    await kit.settle();
    expect([kit.store.appStore.right.cwd, kit.store.appStore.left.cwd]).toEqual(["/home/u/docs", ""]);
    favoriteRow("Home").click();
    await kit.settle();
    expect(kit.store.appStore.right.cwd).toBe("/home/u");
    expect(favoriteRow("Home").classList.contains("active")).toBe(true);
  });

  it("keeps a list it could not save shown and says so", async () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    await start();
    kit.shell.on("save_favorites", () => {
      throw "No space left on device (os error 28)";
    });
    await addFrom("/home/u/work");
    expect(log).toHaveBeenCalledWith("saveFavorites:", "No space left on device (os error 28)");
    expect(kit.dialog()).toEqual({ title: "Error", message: "Could not save favorite.", buttons: ["OK"] });
    expect(favorites()).toEqual(["Home", "Docs", "work"]);
  });
});

describe("menus", () => {
  const menu = () => document.querySelector<HTMLElement>(".sidebar-ctx");
  const menuItems = () => [...(menu()?.querySelectorAll<HTMLElement>(".ctx-item") ?? [])].map((e) => [e.textContent, e.classList.contains("danger")]);
  const rightClick = (row: HTMLElement, x = 30, y = 40) =>
    row.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true, clientX: x, clientY: y }));

  beforeEach(async () => {
    kit = await createSidebarKit();
    kit.shell.on("list_volumes", () => volumes);
    await kit.mount();
  });

  it("opens one at the pointer, the other closing it; a window click or Escape closes it, a click inside does not", async () => {
    rightClick(favoriteRow("Docs"), 33, 44);
    expect(menuItems()).toEqual([["Rename", false], ["Remove", true]]);
    expect([menu()!.style.getPropertyValue("--cx"), menu()!.style.getPropertyValue("--cy")]).toEqual(["33px", "44px"]);
    rightClick(kit.section("Volumes")[0]);
    expect(menuItems()).toEqual([["Eject", false]]);
    menu()!.click();
    expect(menu()).not.toBeNull();
    document.body.click();
    expect(menu()).toBeNull();
    rightClick(favoriteRow("Home"));
    const page = vi.fn();
    window.addEventListener("keydown", page);
    document.body.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    window.removeEventListener("keydown", page);
    expect([menu(), page.mock.calls.length]).toEqual([null, 0]);
  });

  it("removes a favourite without asking and renames one in place", async () => {
    rightClick(favoriteRow("Home"));
    [...menu()!.querySelectorAll<HTMLElement>(".ctx-item")][1].click();
    await kit.settle();
    expect([saves(), kit.dialog(), menu()]).toEqual([[["Docs"]], null, null]);
    rightClick(favoriteRow("Docs"));
    [...menu()!.querySelectorAll<HTMLElement>(".ctx-item")][0].click();
    await kit.settle();
    expect(kit.sidebar().querySelector<HTMLInputElement>(".sb-edit")!.value).toBe("Docs");
  });
});

describe("ejecting", () => {
  beforeEach(async () => {
    kit = await createSidebarKit();
    kit.shell.on("list_volumes", () => volumes);
    await kit.mount();
  });

  it("lists only local volumes among the volumes, each with its eject button", () => {
    const rows = kit.section("Volumes");
    expect(kit.labels(rows)).toEqual(["USB"]);
    const button = rows[0].querySelector<HTMLButtonElement>(".sb-eject")!;
    expect([button.textContent, button.title, rows[0].title]).toEqual(["\u23CF", "Eject", "/media/u/USB"]);
  });

  it("asks, ejects, releases the panes there and reads the devices again", async () => {
    kit.shell.folder("/media/u", []);
    kit.shell.folder("/media/u/USB", ["a/"]);
    await kit.store.navigateTo("left", "/media/u/USB/a");
    kit.shell.on("eject_volume", () => {
      kit.shell.folders.delete("/media/u/USB");
      kit.shell.folders.delete("/media/u/USB/a");
      kit.shell.on("list_volumes", () => volumes.slice(1));
      return null;
    });
    kit.section("Volumes")[0].querySelector<HTMLButtonElement>(".sb-eject")!.click();
    await kit.settle();
    expect(kit.dialog()).toEqual({ title: "Eject volume", message: 'Eject "USB"?', buttons: ["Eject", "Cancel"] });
    const before = kit.commands().length;
    await kit.answer("Eject");
    expect(kit.commands().slice(before)).toEqual(
      expect.arrayContaining(["eject_volume", "unwatch_pane", "list_volumes", "list_network_bookmarks", "remote_mounts"]),
    );
    expect(kit.store.appStore.left.cwd).toBe("/media/u");
    expect(kit.labels(kit.section("Volumes"))).toEqual(["none"]);
  });

  it.each([
    ["a network volume is remembered first; a failed remember ejects nothing", "network", "remember_network_volume", "Could not save network drive"],
    ["a failed eject of another volume", "local", "eject_volume", "Eject failed"],
  ])("notice for %s", async (_, kind, failing, title) => {
    kit.shell.on("remember_network_volume", () => null);
    kit.shell.on("eject_volume", () => null);
    kit.shell.on(failing, () => {
      throw `${failing} refused`;
    });
    const model = await import("./sidebarModel");
    const entry = { name: "x", path: "/media/u/x", kind };
    // The flow the volume menu and the network rows share, on a sidebar model of its own.
    const own = model.createSidebarModel();
    const done = own.ejectVolumeEntry(entry);
    await kit.settle();
    const asked = kit.dialog()!;
    await kit.answer(asked.buttons[0]);
    await done;
    expect(asked.title).toBe(kind === "network" ? "Unmount (keep bookmark)" : "Eject volume");
    expect(kit.dialog()).toEqual({ title, message: `${failing} refused`, buttons: ["OK", "Close"] });
    expect(kit.shell.callsOf("remember_network_volume").length).toBe(kind === "network" ? 1 : 0);
    expect(kit.shell.callsOf("eject_volume").length).toBe(kind === "network" ? 0 : 1);
    own.discard();
  });
});

describe("remote desktop", () => {
  const buttons = () => [...kit.sidebar().querySelectorAll<HTMLButtonElement>(".sb-rdp")];
  const state = () => buttons().map((b) => [b.querySelector(".sb-icon")!.textContent, b.title, b.disabled]);

  beforeEach(async () => {
    kit = await createSidebarKit();
    kit.shell.on("rdp_profiles", () => [
      { id: "r1", name: "Build", host: "build.example" },
      { id: "r2", name: "Desk", host: "" },
    ]);
    await kit.mount();
  });

  it("disables every profile until 4000 ms after a connection was handed over", async () => {
    expect(kit.headers()).toContain("Remote desktop");
    expect(state()).toEqual([
      ["\u{1F5A5}", "Open an RDP session to build.example in PortaviaRDP", false],
      ["\u{1F5A5}", "Open an RDP session to Desk in PortaviaRDP", false],
    ]);
    kit.shell.on("rdp_connect", () => null);
    buttons()[0].click();
    await kit.settle();
    expect(state()).toEqual([
      ["\u23F3", "Connecting \u2026", true],
      ["\u{1F5A5}", "Open an RDP session to Desk in PortaviaRDP", true],
    ]);
    await vi.advanceTimersByTimeAsync(3999);
    expect(buttons()[1].disabled).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(buttons().map((b) => b.disabled)).toEqual([false, false]);
    expect(kit.shell.callsOf("rdp_connect")).toEqual([{ id: "r1" }]);
  });

  it("frees the profiles at once after a failure and shows it", async () => {
    kit.shell.on("rdp_connect", () => {
      throw "PortaviaRDP could not be started";
    });
    buttons()[1].click();
    await kit.settle();
    expect(buttons().map((b) => b.disabled)).toEqual([false, false]);
    expect(kit.dialog()).toEqual({ title: "Error", message: "PortaviaRDP could not be started", buttons: ["OK"] });
  });
});

describe("sync profiles", () => {
  it("runs a profile by its id and is disabled while a job runs", async () => {
    kit = await createSidebarKit({ stored: { "tandemix:sync-profiles:v1": [{ id: "sync-1", name: "Backup", src: "/a", dst: "/b" }] } });
    const run = vi.spyOn(await import("../jobs/syncProfileFlows"), "runSyncProfile").mockResolvedValue(undefined);
    await kit.mount();
    const button = () => kit.section("Sync profiles")[0] as HTMLButtonElement;
    expect([button().title, button().disabled, button().classList.contains("sb-sync-profile")]).toEqual(["/a \u2192 /b", false, true]);
    button().click();
    expect(run).toHaveBeenCalledWith("sync-1");
    kit.store.setAppStore("job", { id: "j", kind: "copy", done: 0, total: 1, filesDone: 0, current: "" });
    expect(button().disabled).toBe(true);
    kit.store.setAppStore("job", null);
    expect(button().disabled).toBe(false);
  });
});
