import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeEvents } from "./frameFakeEvents";

let G: typeof import("./windowGeometry");
let events: FakeEvents;
let calls: string[];
let answers: Record<string, () => unknown>;

beforeEach(async () => {
  vi.resetModules();
  localStorage.clear();
  calls = [];
  events = new FakeEvents(calls);
  answers = {
    inner_size: () => ({ width: 1000, height: 700 }),
    outer_position: () => ({ x: 40, y: 50 }),
  };
  const transport = await import("./shell");
  transport.setShellForTests({
    listen: events.listen,
    shell: async (family, op, args) => {
      calls.push(`${family}.${op} ${JSON.stringify(args ?? {})}`);
      const answer = answers[op];
      return answer ? answer() : null;
    },
  });
  G = await import("./windowGeometry");
});
afterEach(() => {
  vi.useRealTimers();
  Object.defineProperty(window, "devicePixelRatio", { value: 1, configurable: true });
});

const windowCalls = () => calls.filter((c) => c.startsWith("window."));

describe("restoring", () => {
  // stored record, the window calls it makes
  const cases: [string, object | string, string[]][] = [
    ["399 × 800 is ignored", { width: 399, height: 800, x: 1, y: 2 }, []],
    ["a height of 10,001 is ignored", { width: 800, height: 10_001, x: 1, y: 2 }, []],
    ["400 × 300 reaches set_size", { width: 400, height: 300, x: 10, y: 20 },
      ['window.set_size {"width":400,"height":300}', 'window.set_position {"x":10,"y":20}']],
    ["without y only the size is set", { width: 1000, height: 700, x: 10 }, ['window.set_size {"width":1000,"height":700}']],
    ["a position that is no number is left out", { width: 1000, height: 700, x: "10", y: 20 }, ['window.set_size {"width":1000,"height":700}']],
    ["a record that is not JSON is ignored", "{width", []],
  ];

  it.each(cases)("%s", async (_, record, expected) => {
    localStorage.setItem("tandemix:window:v1", typeof record === "string" ? record : JSON.stringify(record));
    await G.restoreWindowGeometry();
    expect(windowCalls()).toEqual(expected);
    expect(events.subscribed().sort()).toEqual(["shell://moved", "shell://resized"]);
  });

  it("a refused set_size skips the position and still listens", async () => {
    localStorage.setItem("tandemix:window:v1", JSON.stringify({ width: 1000, height: 700, x: 10, y: 20 }));
    answers.set_size = () => {
      throw "window.set_size not allowed";
    };
    await G.restoreWindowGeometry();
    expect(windowCalls()).toEqual(['window.set_size {"width":1000,"height":700}']);
    expect(events.subscribed()).toHaveLength(2);
  });
});

describe("saving", () => {
  it("saves the content size and frame position in logical pixels 300 ms after the last change", async () => {
    Object.defineProperty(window, "devicePixelRatio", { value: 2, configurable: true });
    answers.inner_size = () => ({ width: 2561, height: 1601 });
    answers.outer_position = () => ({ x: 81, y: 100 });
    const stop = await G.restoreWindowGeometry();
    vi.useFakeTimers();
    events.emit("shell://resized", { width: 9999, height: 9999 });
    await vi.advanceTimersByTimeAsync(200);
    events.emit("shell://moved", { x: 1, y: 1 });
    await vi.advanceTimersByTimeAsync(299);
    expect(localStorage.getItem("tandemix:window:v1")).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    expect(JSON.parse(localStorage.getItem("tandemix:window:v1")!)).toEqual({ width: 1281, height: 801, x: 41, y: 50 });
    expect(G.readWindowGeometry()).toEqual({ width: 1281, height: 801, x: 41, y: 50 });

    stop();
    expect(events.subscribed()).toEqual([]);
  });

  it("a storage that refuses the write is ignored", async () => {
    vi.useFakeTimers();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    try {
      G.saveWindowGeometry({ width: 800, height: 600, x: null, y: null });
      await vi.advanceTimersByTimeAsync(300);
      expect(localStorage.getItem("tandemix:window:v1")).toBeNull();
    } finally {
      vi.restoreAllMocks();
    }
  });
});
