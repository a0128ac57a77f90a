// The update flow over a fake updater: one table of cases, each a feed, a download, the user's
// answers and what the window shows (dialogs, titles, console lines, the restart).
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fireEvent } from "@solidjs/testing-library";
import { FakeEvents } from "./frameFakeEvents";
import type { UpdateProgress, UpdateRecord } from "./shell";

type Answer = "install" | "later" | "escape" | "ok" | "backdrop";

interface Case {
  name: string;
  manual: boolean;
  feed: UpdateRecord | null | { fail: string };
  download?: { steps: UpdateProgress[]; fail?: string };
  restartFails?: string;
  title?: string | { fail: string };
  answers: Answer[];
  dialogs: string[];
  titles: string[];
  restarted: boolean;
  console: string[];
}

const offer: UpdateRecord = { version: "0.5.19", currentVersion: "0.5.18", date: null, body: "" };
const started = (contentLength?: number): UpdateProgress => ({ event: "Started", data: contentLength === undefined ? {} : { contentLength } });
const piece = (chunkLength: number): UpdateProgress => ({ event: "Progress", data: { chunkLength } });
const finished: UpdateProgress = { event: "Finished" };
const offerText = "Software Update | Version 0.5.19 is available. You have 0.5.18.\n\nDownload and install now? | Download and Install, Later";
const doneText = "Software Update | Version 0.5.19 has been installed. Tandemix will now restart. | Restart";

const cases: Case[] = [
  {
    name: "a silent check of an unreachable feed shows nothing, keeps the title and logs one line",
    manual: false,
    feed: { fail: "download of https://feed/latest.json failed: Could not resolve host" },
    answers: [],
    dialogs: [],
    titles: [],
    restarted: false,
    console: ["Update-Prüfung fehlgeschlagen: download of https://feed/latest.json failed: Could not resolve host"],
  },
  {
    name: "a silent check offers a newer version",
    manual: false,
    feed: offer,
    answers: ["later"],
    dialogs: [offerText],
    titles: [],
    restarted: false,
    console: [],
  },
  {
    name: "a manual check while current says so with the installed version",
    manual: true,
    feed: null,
    answers: ["ok"],
    dialogs: ["Software Update | Tandemix 0.5.18 is up to date. | OK"],
    titles: [],
    restarted: false,
    console: [],
  },
  {
    name: "a silent check while current shows nothing",
    manual: false,
    feed: null,
    answers: [],
    dialogs: [],
    titles: [],
    restarted: false,
    console: [],
  },
  {
    name: "a download of unknown size stays at preparing until it is finished",
    manual: true,
    feed: offer,
    download: { steps: [started(), piece(500), piece(500), finished] },
    answers: ["install", "ok"],
    dialogs: [offerText, doneText],
    titles: [
      "Tandemix – Preparing update …",
      "Tandemix – Preparing update …",
      "Tandemix – Preparing update …",
      "Tandemix – Preparing update …",
      "Tandemix – Installing update …",
      "Tandemix",
    ],
    restarted: true,
    console: [],
  },
  {
    name: "994 of 1,000 bytes show 99 %, 995 show 100 %",
    manual: false,
    feed: offer,
    download: { steps: [started(1000), piece(994), piece(1), piece(5), finished] },
    answers: ["install", "ok"],
    dialogs: [offerText, doneText],
    titles: [
      "Tandemix – Preparing update …",
      "Tandemix – Preparing update …",
      "Tandemix – Downloading update … 99 %",
      "Tandemix – Downloading update … 100 %",
      "Tandemix – Downloading update … 100 %",
      "Tandemix – Installing update …",
      "Tandemix",
    ],
    restarted: true,
    console: [],
  },
  {
    name: "Escape on the final alert still restarts",
    manual: true,
    feed: offer,
    download: { steps: [started(10), piece(10), finished] },
    answers: ["install", "escape"],
    dialogs: [offerText, doneText],
    titles: [
      "Tandemix – Preparing update …",
      "Tandemix – Preparing update …",
      "Tandemix – Downloading update … 100 %",
      "Tandemix – Installing update …",
      "Tandemix",
    ],
    restarted: true,
    console: [],
  },
  {
    name: "a press beside the offer declines it",
    manual: true,
    feed: offer,
    answers: ["backdrop"],
    dialogs: [offerText],
    titles: [],
    restarted: false,
    console: [],
  },
  {
    name: "a manual failure shows the failure text, an empty line and the message",
    manual: true,
    feed: { fail: "no update address is configured in this build" },
    answers: ["ok"],
    dialogs: ["Error | Update check failed.\n\nno update address is configured in this build | OK"],
    titles: [],
    restarted: false,
    console: ["Update-Prüfung fehlgeschlagen: no update address is configured in this build"],
  },
  {
    name: "a confirmed silent offer that fails shows the error",
    manual: false,
    feed: offer,
    download: {
      steps: [started(100), piece(100), finished],
      fail: "the signature of the update does not match its contents; nothing was installed",
    },
    answers: ["install", "ok"],
    dialogs: [
      offerText,
      "Error | Update check failed.\n\nthe signature of the update does not match its contents; nothing was installed | OK",
    ],
    titles: [
      "Tandemix – Preparing update …",
      "Tandemix – Preparing update …",
      "Tandemix – Downloading update … 100 %",
      "Tandemix – Installing update …",
      "Tandemix",
    ],
    restarted: false,
    console: ["Update-Prüfung fehlgeschlagen: the signature of the update does not match its contents; nothing was installed"],
  },
  {
    name: "a rejected restart takes the failure path",
    manual: false,
    feed: offer,
    download: { steps: [started(), finished] },
    restartFails: "invalid args `app` for command `restart_application`: no application handle",
    answers: ["install", "ok", "ok"],
    dialogs: [
      offerText,
      doneText,
      "Error | Update check failed.\n\ninvalid args `app` for command `restart_application`: no application handle | OK",
    ],
    titles: ["Tandemix – Preparing update …", "Tandemix – Preparing update …", "Tandemix – Installing update …", "Tandemix"],
    restarted: true,
    console: ["Update-Prüfung fehlgeschlagen: invalid args `app` for command `restart_application`: no application handle"],
  },
  {
    name: "an unreadable title comes back as Tandemix",
    manual: true,
    title: { fail: "window.title not allowed on window 'main'" },
    feed: offer,
    download: { steps: [started(), finished], fail: "download of http://feed/p failed: 404" },
    answers: ["install", "ok"],
    dialogs: [offerText, "Error | Update check failed.\n\ndownload of http://feed/p failed: 404 | OK"],
    titles: ["Tandemix – Preparing update …", "Tandemix – Preparing update …", "Tandemix – Installing update …", "Tandemix"],
    restarted: false,
    console: ["Update-Prüfung fehlgeschlagen: download of http://feed/p failed: 404"],
  },
  {
    name: "a title other than the program's name is the one put back",
    manual: true,
    title: "tx-main",
    feed: offer,
    download: { steps: [started(), finished], fail: "download of http://feed/p failed: 404" },
    answers: ["install", "ok"],
    dialogs: [offerText, "Error | Update check failed.\n\ndownload of http://feed/p failed: 404 | OK"],
    titles: ["Tandemix – Preparing update …", "Tandemix – Preparing update …", "Tandemix – Installing update …", "tx-main"],
    restarted: false,
    console: ["Update-Prüfung fehlgeschlagen: download of http://feed/p failed: 404"],
  },
];

let events: FakeEvents;
let titles: string[];
let restarts: number;
let consoleLines: string[];
let update: typeof import("./update");
let current: Case;
let dispose: (() => void) | undefined;

async function loadFlow(c: Case) {
  vi.resetModules();
  current = c;
  titles = [];
  restarts = 0;
  consoleLines = [];
  events = new FakeEvents([]);
  const transport = await import("./shell");
  transport.setShellForTests({
    invoke: async (name) => {
      if (name === "app_version") return "0.5.18";
      if (name === "restart_application") {
        restarts++;
        if (current.restartFails) throw current.restartFails;
        return new Promise(() => {}); // the program restarts: no answer ever comes
      }
      throw `unexpected command ${name}`;
    },
    listen: events.listen,
    shell: async (family, op, args) => {
      const key = `${family}|${op}`;
      if (key === "window|title") {
        const title = current.title ?? "Tandemix";
        if (typeof title !== "string") throw title.fail;
        return title;
      }
      if (key === "window|set_title") {
        titles.push(String(args?.title));
        return null;
      }
      if (key === "updater|check") {
        if (current.feed && "fail" in current.feed) throw current.feed.fail;
        return current.feed;
      }
      if (key === "updater|download_and_install") {
        for (const progress of current.download?.steps ?? []) {
          events.emit("shell://updater-progress", { channel: args?.channel, progress });
          events.emit("shell://updater-progress", { channel: -1, progress: piece(1) }); // another call's
        }
        if (current.download?.fail) throw current.download.fail;
        return null;
      }
      throw `unexpected ${key}`;
    },
  });
  const i18n = await import("../i18n");
  i18n.setLanguage("en");
  // The fresh modules need their own Solid to draw with.
  const web = await import("solid-js/web");
  const dialogs = await import("./modalDialogs");
  document.body.innerHTML = "";
  dispose = web.render(() => web.createComponent(dialogs.ModalHost, {}), document.body.appendChild(document.createElement("div")));
  update = await import("./update");
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function describeBox(box: Element): string {
  const title = box.querySelector("h2")?.textContent ?? "";
  const message = box.querySelector("p")?.textContent ?? "";
  const buttons = [...box.querySelectorAll(".modal-actions button")].map((b) => b.textContent).join(", ");
  return `${title} | ${message} | ${buttons}`;
}

function answer(box: HTMLElement, how: Answer) {
  const [ok, cancel] = box.querySelectorAll<HTMLButtonElement>(".modal-actions button");
  if (how === "install" || how === "ok") ok.click();
  else if (how === "later") cancel.click();
  else if (how === "escape") fireEvent.keyDown(box, { key: "Escape" });
  else fireEvent.mouseDown(document.querySelector(".modal-backdrop")!);
}

// Runs the flow, answering each dialog as the case says; the flow ends or the program restarts.
async function run(c: Case): Promise<string[]> {
  const seen: string[] = [];
  let ended = false;
  const flow = update.checkForUpdates(c.manual).then(() => (ended = true));
  const answers = [...c.answers];
  for (let round = 0; round < 200 && !ended; round++) {
    await settle();
    const box = document.querySelector<HTMLElement>(".modal");
    if (box) {
      seen.push(describeBox(box));
      const next = answers.shift();
      if (!next) break;
      answer(box, next);
    } else if (restarts > 0 && !c.restartFails) {
      break;
    }
  }
  if (ended) await flow;
  return seen;
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation((...parts: unknown[]) => void consoleLines.push(parts.join(" ")));
});
afterEach(() => {
  dispose?.();
  dispose = undefined;
  vi.restoreAllMocks();
});

describe("checkForUpdates", () => {
  it.each(cases.map((c) => [c.name, c] as const))("%s", async (_, c) => {
    await loadFlow(c);
    const seen = await run(c);
    expect(seen).toEqual(c.dialogs);
    expect(titles).toEqual(c.titles);
    expect(restarts > 0).toBe(c.restarted);
    expect(consoleLines).toEqual(c.console);
    expect(events.subscribed()).toEqual([]); // the progress listener went with its call
  });

  it("runs one flow per page: a second check while one runs does nothing, a later one runs", async () => {
    await loadFlow({ ...cases[1], manual: true });
    const first = update.checkForUpdates(true);
    const second = update.checkForUpdates(true);
    await second; // returns at once
    await settle();
    expect(document.querySelectorAll(".modal")).toHaveLength(1);
    answer(document.querySelector<HTMLElement>(".modal")!, "later");
    await first;
    expect(titles).toEqual([]); // "Later" left the title alone
    const again = update.checkForUpdates(true);
    await settle();
    expect(document.querySelectorAll(".modal")).toHaveLength(1);
    answer(document.querySelector<HTMLElement>(".modal")!, "later");
    await again;
  });
});
