// The pane's context menus in jsdom: which items show for a selection, which flows they call,
// the open-with submenus, copying, the disk-image flow and the menu's placement and closing.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { placeInside } from "./PaneContextMenu";
import { createPaneKit, mouse, shows, type PaneKit } from "./paneTestKit";

let kit: PaneKit;

const menu = () => document.querySelector<HTMLElement>(".ctx-menu");
const items = () => [...menu()!.querySelectorAll<HTMLElement>(":scope > .ctx-item, :scope > .ctx-sep")];
const labels = () => items().map((e) => (e.classList.contains("ctx-sep") ? "─" : e.firstChild!.textContent));
const item = (label: string) => {
  const found = items().find((e) => e.firstChild?.textContent === label);
  if (!found) throw new Error(`no item ${label} in ${labels().join(", ")}`);
  return found;
};
const rightClick = (target: HTMLElement, init: MouseEventInit = {}) =>
  target.dispatchEvent(mouse("contextmenu", { button: 2, clientX: 30, clientY: 40, ...init }));
const selected = () => kit.selectedNames();

beforeEach(async () => {
  kit = await createPaneKit();
  await kit.mount();
  kit.shell.folder("/home/u/d", ["a.txt", "b.zip", "c.dmg", "Tool.app/", "sub/"]);
  await kit.store.navigateTo("left", "/home/u/d");
  await kit.settle();
});
afterEach(() => kit.dispose());

describe("the row menu", () => {
  it("selects an unselected row alone and keeps a larger selection, counting it", async () => {
    kit.store.selectOnly("left", 2);
    kit.store.toggleSelect("left", 3);
    kit.store.toggleSelect("left", 4);
    rightClick(kit.row("b.zip"));
    expect(selected()).toEqual(["b.zip", "c.dmg", "a.txt"].sort());
    expect(item("Move to Trash (3)").classList.contains("danger")).toBe(true);
    expect(labels()).toContain("Copy Paths (3)");
    expect(labels()).toContain("Batch rename… (3) Ctrl+R");

    expect(labels()).toContain("Copy (3)");
    document.querySelector<HTMLElement>(".ctx-backdrop")!.dispatchEvent(mouse("mousedown"));
    rightClick(kit.row("sub"));
    expect(selected()).toEqual(["sub"]);
    expect(labels()).toContain("Move to Trash");
  });

  it("lists every item in order for one file, none of them disabled", async () => {
    rightClick(kit.row("a.txt"));
    expect(labels()).toEqual([
      "Open", "Open With", "Always Open With", "Quick Look", "─",
      "Rename", "Duplicate", "─",
      "Copy → right", "Move → right", "Symlink → right", "─",
      "New folder", "New file", "─",
      "Compress as ZIP", "─",
      "Move to Trash", "─",
      "Copy", "Paste", "Copy Path", "Open in editor", "Open Terminal here", "Get Info (Ctrl+Alt+I)",
    ]);
    const disabled = items().filter((e) => e.classList.contains("disabled")).map((e) => e.textContent);
    expect(disabled).toEqual([]);
  });

  it.each([
    ["a folder in the right pane", "right", "sub", ["Sync → left…", "Symlink → left"], ["Open With", "Open in editor", "Alias → left"]],
    ["an archive", "left", "b.zip", ["Extract", "Open With"], ["Compress as ZIP", "Mount DMG"]],
    ["a disk image", "left", "c.dmg", ["Mount DMG"], ["Show package contents"]],
    ["an application", "left", "Tool.app", ["Show package contents"], ["Open With", "Mount DMG"]],
  ] as const)("shows the items for %s", async (_, side, name, shown, hidden) => {
    if (side === "right") await kit.store.navigateTo("right", "/home/u/d");
    await kit.settle();
    rightClick(kit.row(name, side));
    for (const label of shown) expect(labels()).toContain(label);
    for (const label of hidden) expect(labels()).not.toContain(label);
  });

  it("closes before a flow acts, passing ⇧ to the deletion", async () => {
    const seen: unknown[] = [];
    vi.spyOn(await import("./deleteFlow"), "deleteSelection").mockImplementation(async (skip) => void seen.push(["delete", skip, !!menu()]));
    vi.spyOn(await import("../jobs/copyMove"), "copyMoveToOtherPane").mockImplementation(async (kind) => void seen.push(["copyMove", kind]));
    vi.spyOn(await import("./properties"), "openProperties").mockImplementation(async (path) => void seen.push(["props", path]));
    rightClick(kit.row("a.txt"));
    item("Move to Trash").dispatchEvent(mouse("click", { shiftKey: true }));
    rightClick(kit.row("a.txt"));
    item("Move → right").click();
    rightClick(kit.row("a.txt"));
    item("Get Info (Ctrl+Alt+I)").click();
    expect(seen).toEqual([["delete", true, false], ["copyMove", "move"], ["props", "/home/u/d/a.txt"]]);
  });

  it("opens, hands to programs and copies the selection", async () => {
    kit.shell.on("open_in_editor", () => {
      throw "no editor";
    });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    for (const label of ["Open", "Quick Look", "Copy", "Open in editor", "Open Terminal here"]) {
      rightClick(kit.row("a.txt"));
      item(label).click();
    }
    rightClick(kit.row("sub"));
    item("Open").click();
    await kit.settle();
    const calls = kit.shell.calls.filter((c) => ["open_default", "quick_look", "clipboard_write_files", "open_in_editor", "open_terminal"].includes(c.name));
    expect(calls).toEqual([
      { name: "open_default", args: { path: "/home/u/d/a.txt" } },
      { name: "quick_look", args: { path: "/home/u/d/a.txt" } },
      { name: "clipboard_write_files", args: { paths: ["/home/u/d/a.txt"] } },
      { name: "open_in_editor", args: { path: "/home/u/d/a.txt" } },
      { name: "open_terminal", args: { path: "/home/u/d/a.txt" } },
    ]);
    expect(kit.store.appStore.left.cwd).toBe("/home/u/d/sub");
    expect(log).toHaveBeenCalledWith("openInEditor failed", "no editor");
    log.mockRestore();
  });

  it.each([
    ["Open", "open_default"],
    ["Quick Look", "quick_look"],
  ])("shows why %s failed in a dialog", async (label, command) => {
    kit.shell.on(command, () => {
      throw `Command ${command} is not available yet`;
    });
    rightClick(kit.row("a.txt"));
    item(label).click();
    await kit.settle();
    expect(document.querySelector(".modal")!.textContent).toContain(`Command ${command} is not available yet`);
  });

  it("shows package contents of an application in the pane", async () => {
    rightClick(kit.row("Tool.app"));
    item("Show package contents").click();
    await shows(kit, "left", "/home/u/d/Tool.app");
  });
});

describe("copying paths as text", () => {
  beforeEach(() => {
    kit.store.selectOnly("left", 2);
    kit.store.toggleSelect("left", 3);
  });
  const copyPaths = () => {
    rightClick(kit.row("a.txt"));
    item("Copy Paths (2)").click();
  };

  it("writes the paths, one per line, to the clipboard", async () => {
    const writeText = vi.fn(async () => {});
    vi.stubGlobal("navigator", { clipboard: { writeText } });
    copyPaths();
    await kit.settle();
    expect(writeText).toHaveBeenCalledWith("/home/u/d/a.txt\n/home/u/d/b.zip");
    vi.unstubAllGlobals();
  });

  it("falls back to a hidden text area when the clipboard refuses", async () => {
    vi.stubGlobal("navigator", { clipboard: { writeText: async () => Promise.reject(new Error("denied")) } });
    const copied: string[] = [];
    document.execCommand = ((command: string) => {
      const area = document.querySelector("textarea")!;
      copied.push(`${command} ${area.value} ${area.style.position} ${area.style.opacity}`);
      return true;
    }) as typeof document.execCommand;
    copyPaths();
    await kit.settle();
    expect(copied).toEqual(["copy /home/u/d/a.txt\n/home/u/d/b.zip fixed 0"]);
    expect(document.querySelector("textarea")).toBeNull();
    vi.unstubAllGlobals();
  });
});

describe("open with", () => {
  const apps = [
    { name: "Editor", path: "/usr/share/applications/editor.desktop", isDefault: true },
    { name: "Viewer", path: "/usr/share/applications/viewer.desktop", isDefault: false },
  ];
  const hover = (label: string) => {
    const found = item(label);
    found.dispatchEvent(new MouseEvent("mouseenter"));
    return found.querySelector<HTMLElement>(".ctx-submenu")!;
  };
  const subItems = (submenu: HTMLElement) => [...submenu.querySelectorAll<HTMLElement>(".ctx-item, .ctx-hint")].map((e) => e.textContent);

  beforeEach(() => kit.shell.on("list_open_with_apps", () => apps));

  it("loads the applications once per opening and marks the default in the plain submenu only", async () => {
    rightClick(kit.row("a.txt"));
    const plain = hover("Open With");
    expect(subItems(plain)).toEqual(["Loading …", "Other …"]);
    await kit.settle();
    hover("Always Open With");
    await kit.settle();
    expect(subItems(plain)).toEqual(["📦Editor (default)", "📦Viewer", "Other …"]);
    expect(subItems(hover("Always Open With"))).toEqual(["📦Editor", "📦Viewer", "Other …"]);
    expect(kit.shell.callsOf("list_open_with_apps")).toEqual([{ path: "/home/u/d/a.txt" }]);

    document.querySelector<HTMLElement>(".ctx-backdrop")!.dispatchEvent(mouse("mousedown"));
    kit.shell.on("list_open_with_apps", () => []);
    rightClick(kit.row("a.txt"));
    const again = hover("Open With");
    await kit.settle();
    expect(subItems(again)).toEqual(["No application found", "Other …"]);
    expect(kit.shell.callsOf("list_open_with_apps")).toHaveLength(2);
  });

  it("is missing when a folder comes first, and opens only the files of a mixed selection", async () => {
    kit.store.selectOnly("left", 0); // sub
    kit.store.toggleSelect("left", 2); // a.txt
    rightClick(kit.row("a.txt"));
    expect(labels()).not.toContain("Open With");
    document.querySelector<HTMLElement>(".ctx-backdrop")!.dispatchEvent(mouse("mousedown"));

    // Listings put folders first; a file leads only in another order of rows.
    const [sub, , a, , c] = kit.store.appStore.left.entries;
    kit.store.setAppStore("left", { entries: [a, sub, c], selected: new Set([a.path, sub.path, c.path]) });
    rightClick(kit.row("a.txt"));
    const plain = hover("Open With");
    await kit.settle();
    [...plain.querySelectorAll<HTMLElement>(".ctx-app")][1].click();
    await kit.settle();
    expect(menu()).toBeNull();
    expect(kit.shell.callsOf("open_with_app")).toEqual([
      { paths: ["/home/u/d/a.txt", "/home/u/d/c.dmg"], appPath: "/usr/share/applications/viewer.desktop" },
    ]);
  });

  it("asks before making an application the default, and shows a failure", async () => {
    kit.shell.on("set_default_application_for", () => null);
    kit.store.selectOnly("left", 2);
    rightClick(kit.row("a.txt"));
    const always = hover("Always Open With");
    await kit.settle();
    always.querySelector<HTMLElement>(".ctx-app")!.click();
    await kit.settle();
    const dialog = document.querySelector(".modal")!;
    expect(dialog.textContent).toContain("From now on, “.txt” files will always open with Editor");
    [...dialog.querySelectorAll("button")].find((b) => b.textContent === "Cancel")!.click();
    await kit.settle();
    expect(kit.shell.callsOf("set_default_application_for")).toEqual([]);

    kit.shell.on("open_with_app", () => {
      throw "Command open_with_app is not available yet";
    });
    rightClick(kit.row("a.txt"));
    const again = hover("Always Open With");
    await kit.settle();
    again.querySelector<HTMLElement>(".ctx-app")!.click();
    await kit.settle();
    [...document.querySelectorAll<HTMLButtonElement>(".modal button")].find((b) => b.textContent === "Set and open")!.click();
    await kit.settle();
    expect(kit.shell.callsOf("set_default_application_for")).toEqual([
      { appPath: "/usr/share/applications/editor.desktop", filePath: "/home/u/d/a.txt" },
    ]);
    expect(document.querySelector(".modal")!.textContent).toContain("Command open_with_app is not available yet");
  });

  it("chooses any other application, named by its path", async () => {
    kit.shell.on("choose_application_dialog", () => "/Applications/Some Tool.APP");
    rightClick(kit.row("a.txt"));
    const always = hover("Always Open With");
    [...always.querySelectorAll<HTMLElement>(".ctx-item")].at(-1)!.click();
    await kit.settle();
    expect(document.querySelector(".modal")!.textContent).toContain("will always open with Some Tool —");

    kit.shell.on("choose_application_dialog", () => null);
    document.querySelector<HTMLButtonElement>(".modal button")!.click();
    rightClick(kit.row("a.txt"));
    [...hover("Open With").querySelectorAll<HTMLElement>(".ctx-item")].at(-1)!.click();
    await kit.settle();
    expect(kit.shell.callsOf("open_with_app")).toEqual([]);
  });
});

describe("the empty-area menu", () => {
  it("offers paste, new items, refresh, terminal and the two switches", async () => {
    rightClick(kit.pane().querySelector<HTMLElement>(".table-scroll")!);
    expect(labels()).toEqual([
      "Paste", "─", "New folder", "New file", "Refresh", "─", "Open Terminal here", "─", "Show hidden files", "Show preview",
    ]);
    const listings = kit.shell.callsOf("list_dir").length;
    item("Refresh").click();
    await kit.settle();
    expect(kit.shell.callsOf("list_dir").length).toBe(listings + 1);
    rightClick(kit.pane().querySelector<HTMLElement>(".table-scroll")!);
    item("Open Terminal here").click();
    rightClick(kit.pane().querySelector<HTMLElement>(".table-scroll")!);
    item("Show preview").click();
    rightClick(kit.pane().querySelector<HTMLElement>(".table-scroll")!);
    expect(labels().at(-1)).toBe("Hide preview");
    expect(kit.shell.callsOf("open_terminal")).toEqual([{ path: "/home/u/d" }]);
  });
});

describe("the menu itself", () => {
  it.each([
    // position, size, window, placed at
    [100, 200, 800, 100],
    [700, 200, 800, 592],
    [100, 900, 800, 8],
    [592, 200, 800, 592],
  ])("at %d, %d high in %d: placed at %d", (at, size, limit, placed) => {
    expect(placeInside(at, size, limit)).toBe(placed);
  });

  it("opens at the mouse and closes on Escape or a press outside, keeping the key from the window", async () => {
    const keys: string[] = [];
    const listener = (e: KeyboardEvent) => keys.push(e.key);
    window.addEventListener("keydown", listener);
    rightClick(kit.row("a.txt"), { clientX: 30, clientY: 40 });
    expect([menu()!.style.getPropertyValue("--cx"), menu()!.style.getPropertyValue("--cy")]).toEqual(["30px", "40px"]);
    window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true }));
    expect(menu()).toBeNull();
    rightClick(kit.row("a.txt"));
    document.querySelector<HTMLElement>(".ctx-backdrop")!.dispatchEvent(mouse("contextmenu", { button: 2 }));
    expect(menu()).toBeNull();
    window.removeEventListener("keydown", listener);
    expect(keys).toEqual([]);
  });
});

describe("disk images", () => {
  const mountDmg = () => {
    rightClick(kit.row("c.dmg"));
    item("Mount DMG").click();
  };
  const press = async (label: string) => {
    await kit.settle();
    [...document.querySelectorAll<HTMLButtonElement>(".modal button")].find((b) => b.textContent === label)!.click();
    await kit.settle();
  };

  beforeEach(() => kit.shell.folder("/media/u/disk", ["inside"]));

  it("offers to eject an attached image, and opens it when declined", async () => {
    kit.shell.on("find_dmg_mount", () => "/media/u/disk");
    kit.shell.on("detach_dmg", () => null);
    const mounts = kit.store.mountsVersion();
    mountDmg();
    await kit.settle();
    expect(document.querySelector(".modal")!.textContent).toContain("Mount point: /media/u/disk");
    await press("Eject");
    expect([kit.shell.callsOf("detach_dmg"), kit.store.mountsVersion()]).toEqual([[{ path: "/home/u/d/c.dmg" }], mounts + 1]);

    mountDmg();
    await press("Open");
    await shows(kit, "left", "/media/u/disk");
  });

  it("attaches an image that is not attached and shows it", async () => {
    kit.shell.on("find_dmg_mount", () => null);
    kit.shell.on("mount_dmg", () => "/media/u/disk");
    mountDmg();
    await shows(kit, "left", "/media/u/disk");
    expect(kit.shell.callsOf("mount_dmg")).toEqual([{ path: "/home/u/d/c.dmg" }]);
  });

  it("shows a failure in its own dialog", async () => {
    kit.shell.on("find_dmg_mount", () => {
      throw "Command find_dmg_mount is not available yet";
    });
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    mountDmg();
    await kit.settle();
    const dialog = document.querySelector(".modal")!;
    expect(dialog.querySelector("h2")!.textContent).toBe("DMG action failed");
    expect(dialog.textContent).toContain("Command find_dmg_mount is not available yet");
    expect([...dialog.querySelectorAll("button")].map((b) => b.textContent)).toEqual(["OK", "Close"]);
    expect(log).toHaveBeenCalledWith("mountDmg:", "Command find_dmg_mount is not available yet");
    log.mockRestore();
  });
});
