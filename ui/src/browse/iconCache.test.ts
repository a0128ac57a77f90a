// The icon cache: three requests at a time in arrival order, one request per path, failures not
// kept, the least recently used icon evicted, and requests nobody wants dropped before they start.
import { beforeEach, describe, expect, it } from "vitest";
import { loadStoreWithFakeShell, type FakeShell } from "../frame/storeFakeShell";

let shell: FakeShell;
let icons: typeof import("./iconCache");

const flush = () => new Promise((r) => setTimeout(r, 0));
const asked = () => shell.callsOf("read_file_icon").map((args) => args.path);

beforeEach(async () => {
  ({ shell } = await loadStoreWithFakeShell());
  shell.on("read_file_icon", (args) => {
    if (String(args.path).includes("broken")) throw "no icon";
    return `data:image/png;base64,${args.path}`;
  });
  icons = await import("./iconCache");
});

describe("loadFileIcon", () => {
  it("runs three requests at once in arrival order and starts the next when one settles", async () => {
    const gate = shell.hold("read_file_icon");
    const answers = ["/a", "/b", "/c", "/d", "/e"].map((p) => icons.loadFileIcon(p));
    await gate.reached(3);
    expect(asked()).toEqual(["/a", "/b", "/c"]);
    expect(icons.iconQueue()).toEqual({ waiting: 2, running: 3 });
    gate.release();
    await answers[0];
    await flush();
    expect(asked()).toEqual(["/a", "/b", "/c", "/d"]);
    gate.releaseAll();
    await gate.reached(1);
    gate.releaseAll();
    expect(await Promise.all(answers)).toEqual(["/a", "/b", "/c", "/d", "/e"].map((p) => `data:image/png;base64,${p}`));
    expect(icons.iconQueue()).toEqual({ waiting: 0, running: 0 });
    expect(shell.callsOf("read_file_icon")[0]).toEqual({ path: "/a", size: 32 });
  });

  it("shares one request per path and answers from the cache afterwards", async () => {
    const [one, two] = [icons.loadFileIcon("/x"), icons.loadFileIcon("/x")];
    expect(await one).toBe(await two);
    expect(await icons.loadFileIcon("/x")).toBe("data:image/png;base64,/x");
    expect(asked()).toEqual(["/x"]);
  });

  it("passes a failure on and keeps nothing, so the next render asks again", async () => {
    await expect(icons.loadFileIcon("/broken")).rejects.toBe("no icon");
    await expect(icons.loadFileIcon("/broken")).rejects.toBe("no icon");
    expect(asked()).toEqual(["/broken", "/broken"]);
    expect(icons.iconCache.has("/broken")).toBe(false);
  });

  it("evicts the least recently used icon with the 2001st", async () => {
    for (let i = 0; i < 2000; i++) await icons.loadFileIcon(`/f${i}`);
    expect(icons.cachedIcon("/f0")).toBeDefined(); // used again: now the most recent
    await icons.loadFileIcon("/f2000");
    expect(icons.iconCache.size).toBe(2000);
    expect([icons.iconCache.has("/f0"), icons.iconCache.has("/f1"), icons.iconCache.has("/f2")]).toEqual([true, false, true]);
  });
});

describe("requests nobody wants", () => {
  it("are dropped while waiting, finish when running, and stay while someone still wants them", async () => {
    const gate = shell.hold("read_file_icon");
    const held = ["/r1", "/r2", "/r3", "/w1", "/w2", "/w3"].map((p) => icons.requestFileIcon(p));
    const again = icons.requestFileIcon("/w3"); // a second holder of the same path
    await gate.reached(3);
    for (const request of held) request.release();
    expect(icons.iconQueue()).toEqual({ waiting: 1, running: 3 });
    await expect(held[3].promise).rejects.toBeInstanceOf(icons.IconRequestDropped);

    gate.releaseAll();
    await Promise.all(held.slice(0, 3).map((r) => r.promise));
    expect(["/r1", "/r2", "/r3"].every((p) => icons.iconCache.has(p))).toBe(true);
    await gate.reached(1);
    gate.releaseAll();
    expect(await again.promise).toBe("data:image/png;base64,/w3");
    expect(asked()).toEqual(["/r1", "/r2", "/r3", "/w3"]);
  });

  it("can be asked for again after being dropped", async () => {
    const gate = shell.hold("read_file_icon");
    const first = ["/a", "/b", "/c", "/d"].map((p) => icons.requestFileIcon(p));
    await gate.reached(3);
    first[3].release();
    const later = icons.requestFileIcon("/d");
    gate.releaseAll();
    await gate.reached(1);
    gate.releaseAll();
    expect(await later.promise).toBe("data:image/png;base64,/d");
  });
});
