import { beforeEach, describe, expect, it, vi } from "vitest";
import { entry, loadStoreWithFakeShell, type FakeShell } from "../frame/storeFakeShell";

let shell: FakeShell;
let openWith: typeof import("./openWith");

beforeEach(async () => {
  ({ shell } = await loadStoreWithFakeShell());
  (await import("../i18n")).setLanguage("en");
  openWith = await import("./openWith");
});

describe("a chosen application", () => {
  it.each([
    ["/usr/share/applications/org.gnome.gedit.desktop", "org.gnome.gedit"],
    ["/home/u/.local/share/applications/Zed.DESKTOP", "Zed"],
    ["/Applications/Preview.app/", "Preview"],
    ["/opt/tool", "tool"],
  ])("%s is named %s", (path, name) => {
    expect(openWith.appName(path)).toBe(name);
  });

  it("is offered by that name when it is to become the default, then opens the files", async () => {
    shell.on("choose_application_dialog", () => "/apps/zed.desktop");
    shell.on("set_default_application_for", () => null);
    shell.on("open_with_app", () => null);
    const { ModalHost } = await import("../frame/modalDialogs");
    const web = await import("solid-js/web");
    document.body.innerHTML = "";
    const dispose = web.render(() => web.createComponent(ModalHost, {}), document.body);
    const done = openWith.openFilesWithOther([entry("/w/notes.txt"), entry("/w/sub", { isDir: true })], true);
    await vi.waitFor(() => expect(document.querySelector(".modal p")?.textContent).toContain("with zed"));
    document.querySelector<HTMLButtonElement>(".modal-actions button")!.click();
    await done;
    expect(shell.callsOf("set_default_application_for")).toEqual([{ appPath: "/apps/zed.desktop", filePath: "/w/notes.txt" }]);
    expect(shell.callsOf("open_with_app")).toEqual([{ paths: ["/w/notes.txt"], appPath: "/apps/zed.desktop" }]);
    dispose();
  });
});
