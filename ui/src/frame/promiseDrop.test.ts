import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeEvents } from "./frameFakeEvents";
import type { AskConflict, ConflictChoice } from "./promiseDrop";
import { FakeShell, loadStoreWithFakeShell } from "./storeFakeShell";

let shell: FakeShell;
let events: FakeEvents;
let P: typeof import("./promiseDrop");
let asked: [number, string[]][];

beforeEach(async () => {
  ({ shell } = await loadStoreWithFakeShell());
  events = new FakeEvents([]);
  (await import("./shell")).setShellForTests({ listen: events.listen });
  P = await import("./promiseDrop");
  shell.folder("/drop", ["report.pdf"]);
  shell.on("path_exists", (args) => args.path === "/drop/report.pdf");
  shell.on("resolve_promise_drop", () => null);
  asked = [];
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const answering =
  (choice: ConflictChoice | Error): AskConflict =>
  async (count, names) => {
    asked.push([count, names]);
    if (choice instanceof Error) throw choice;
    return choice;
  };

async function drop(dest: string, askConflict?: AskConflict) {
  await P.listenPromiseDrop(askConflict);
  events.emit("tandemix://promise-drop", { id: 7, src: "/src/report.pdf", dest });
  await vi.waitFor(() => expect(shell.callsOf("resolve_promise_drop").length).toBeGreaterThan(0));
  return shell.callsOf("resolve_promise_drop");
}

describe("answers to a promised drop", () => {
  it("a free name is written without a question", async () => {
    expect(await drop("/drop/new.pdf", answering("cancel"))).toEqual([{ id: 7, action: "overwrite" }]);
    expect(asked).toEqual([]);
  });

  // the user's choice, the answer sent
  const choices: [ConflictChoice, string][] = [
    ["overwrite", "overwrite"],
    ["rename", "keep_both"],
    ["skip", "keep_both"],
    ["cancel", "cancel"],
  ];

  it.each(choices)("an existing name and the choice %s answer %s", async (choice, action) => {
    expect(await drop("/drop/report.pdf", answering(choice))).toEqual([{ id: 7, action }]);
    expect(asked).toEqual([[1, ["report.pdf"]]]);
  });

  it("without a way to ask, an existing name is left alone", async () => {
    expect(await drop("/drop/report.pdf")).toEqual([{ id: 7, action: "cancel" }]);
  });

  it.each([
    ["the question fails", () => answering(new Error("dialog gone"))],
    ["the existence test fails", () => {
      shell.on("path_exists", () => {
        throw "bridge down";
      });
      return answering("overwrite");
    }],
  ])("when %s the drop is cancelled and the failure logged", async (_, setUp) => {
    expect(await drop("/drop/report.pdf", setUp())).toEqual([{ id: 7, action: "cancel" }]);
    expect(console.error).toHaveBeenCalledWith("promise-drop handler failed", expect.anything());
  });

  it("a refused answer is followed by a cancel whose own failure is ignored", async () => {
    shell.on("resolve_promise_drop", () => {
      throw "unknown drop id";
    });
    await P.listenPromiseDrop();
    events.emit("tandemix://promise-drop", { id: 3, src: "/s", dest: "/drop/free" });
    await vi.waitFor(() => expect(shell.callsOf("resolve_promise_drop")).toHaveLength(2));
    expect(shell.callsOf("resolve_promise_drop")).toEqual([{ id: 3, action: "overwrite" }, { id: 3, action: "cancel" }]);
  });

  it("listens once per page", async () => {
    const first = P.listenPromiseDrop();
    expect(P.listenPromiseDrop()).toBe(first);
    (await first)();
    expect(events.subscribed()).toEqual([]);
  });
});
