// The preview pane in jsdom over a fake shell: it follows the active pane's cursor, asks for
// 64 KiB of text or a 256-pixel thumbnail, and never shows an answer that arrives too late.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { loadStoreWithFakeShell, type FakeShell, type Store } from "../frame/storeFakeShell";

let shell: FakeShell;
let store: Store;
let dispose = () => {};

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
};
const pane = () => document.querySelector(".preview-pane")!;
const text = (selector: string) => pane().querySelector(selector)?.textContent ?? null;

function info(path: string, fields: Record<string, unknown> = {}) {
  const name = path.slice(path.lastIndexOf("/") + 1);
  return { name, path, isDir: false, size: 0, mtime: 0, ext: "", kind: "other", ...fields };
}

beforeEach(async () => {
  ({ shell, store } = await loadStoreWithFakeShell());
  (await import("../i18n")).setLanguage("de");
  shell.folder("/d", ["a.md", "b.md", "p.png", "x.bin", "sub/"]);
  const infos: Record<string, ReturnType<typeof info>> = {
    "/d/a.md": info("/d/a.md", { ext: "md", kind: "text", size: 1536 }),
    "/d/b.md": info("/d/b.md", { ext: "md", kind: "text", size: 10240 }),
    "/d/p.png": info("/d/p.png", { ext: "png", kind: "image", size: 5, mtime: 1_700_000_000 }),
    "/d/x.bin": info("/d/x.bin", { ext: "bin", kind: "binary", size: 3 }),
    "/d/sub": info("/d/sub", { isDir: true, kind: "dir" }),
  };
  shell.on("preview_info", (args) => {
    const found = infos[String(args.path)];
    if (!found) throw "No such file or directory (os error 2)";
    return found;
  });
  shell.on("read_text_preview", (args) => `text of ${args.path}`);
  shell.on("read_image_thumb", () => "data:image/png;base64,AAAA");
  await store.navigateTo("left", "/d");
  const web = await import("solid-js/web");
  const { PreviewPane } = await import("./PreviewPane");
  document.body.innerHTML = "";
  dispose = web.render(() => web.createComponent(PreviewPane, {}), document.body);
  await settle();
});
afterEach(() => dispose());

const cursorTo = async (name: string) => {
  store.selectOnly("left", store.appStore.left.entries.findIndex((e) => e.name === name));
  await settle();
};

describe("preview pane", () => {
  it("shows a text file's beginning, asking 64 KiB, with its kind and size", async () => {
    await cursorTo("a.md");
    expect(shell.callsOf("read_text_preview").at(-1)).toEqual({ path: "/d/a.md", maxBytes: 65536 });
    expect([text(".pv-title"), text(".pv-text")]).toEqual(["a.md", "text of /d/a.md"]);
    expect([...pane().querySelectorAll(".pv-meta > *")].map((e) => e.textContent)).toEqual(["text", "1.5 KB", "—"]);
    await cursorTo("b.md");
    expect(pane().querySelectorAll(".pv-meta > *")[1].textContent).toBe("10.0 KB");
  });

  it("shows a picture asked at 256 pixels, and a thumbnail failure beside the info", async () => {
    await cursorTo("p.png");
    expect(shell.callsOf("read_image_thumb").at(-1)).toEqual({ path: "/d/p.png", size: 256 });
    const image = pane().querySelector<HTMLImageElement>(".pv-image")!;
    expect([image.getAttribute("src"), image.alt]).toEqual(["data:image/png;base64,AAAA", "p.png"]);
    expect(text(".pv-meta > :last-child")).toBe(new Date(1_700_000_000_000).toLocaleString());

    shell.on("read_image_thumb", () => {
      throw "Thumbnail nicht gefunden";
    });
    await cursorTo("x.bin");
    await cursorTo("p.png");
    expect([text(".pv-title"), text(".pv-error"), pane().querySelector(".pv-image")]).toEqual([
      "p.png",
      "Thumbnail nicht gefunden",
      null,
    ]);
  });

  it("names binaries and folders, and shows no selection when the info fails or nothing is under the cursor", async () => {
    await cursorTo("x.bin");
    expect(text(".pv-body")).toBe("Binärdatei — keine Vorschau");
    await cursorTo("sub");
    expect([text(".pv-meta > *"), text(".pv-body")]).toEqual(["Ordner", "Ordner"]);
    shell.on("preview_info", () => {
      throw "No such file or directory (os error 2)";
    });
    await cursorTo("a.md");
    expect([text(".pv-empty"), pane().querySelector(".pv-title")]).toEqual(["Keine Auswahl", null]);
    shell.folder("/empty", []);
    await store.navigateTo("left", "/empty");
    await settle();
    expect(text(".pv-empty")).toBe("Keine Auswahl");
  });

  it("keeps the later entry when the earlier one answers last", async () => {
    const gate = shell.hold("preview_info", (args) => args.path === "/d/a.md");
    await cursorTo("a.md");
    await gate.reached();
    await cursorTo("b.md");
    expect(text(".pv-text")).toBe("text of /d/b.md");
    gate.releaseAll();
    await settle();
    expect([text(".pv-title"), text(".pv-text")]).toEqual(["b.md", "text of /d/b.md"]);
    expect(shell.callsOf("read_text_preview").map((a) => a.path)).not.toContain("/d/a.md");
  });

  it("follows the active pane", async () => {
    shell.folder("/r", ["p.png"]);
    shell.on("preview_info", (args) => info(String(args.path), { kind: "image", ext: "png" }));
    await store.navigateTo("right", "/r");
    await cursorTo("a.md");
    store.setActivePane("right");
    await settle();
    expect(text(".pv-title")).toBe("p.png");
  });
});
