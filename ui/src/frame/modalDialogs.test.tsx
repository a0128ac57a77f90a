import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render } from "@solidjs/testing-library";
import { setLanguage } from "../i18n";
import { alertDialog, confirmDialog, errorDialog, ModalHost, promptDialog } from "./modalDialogs";

// Records a dialog's answer as it arrives.
function answerOf<T>(pending: Promise<T>) {
  const state: { settled: boolean; value?: T } = { settled: false };
  pending.then((value) => {
    state.settled = true;
    state.value = value;
  });
  return state;
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const boxes = () => [...document.querySelectorAll<HTMLElement>(".modal")];
const onlyBox = () => {
  const all = boxes();
  expect(all).toHaveLength(1);
  return all[0];
};
const buttons = (box: HTMLElement) => [...box.querySelectorAll<HTMLButtonElement>(".modal-actions button")];
const promptInput = () => document.querySelector<HTMLInputElement>(".prompt-input")!;
const key = (target: Element, name: string) => fireEvent.keyDown(target, { key: name, bubbles: true });

beforeEach(() => {
  localStorage.clear();
  setLanguage("de");
  render(() => <ModalHost />);
});

afterEach(async () => {
  // Whatever a test left open is answered, so the next one starts with no dialog.
  for (let box = boxes().pop(); box; box = boxes().pop()) key(box, "Escape");
  await settle();
  cleanup();
});

describe("prompt", () => {
  // default value, selected part
  const selections: [string, string][] = [
    ["a.b.c", "a.b"],
    ["archive.tar.gz", "archive.tar"],
    [".bashrc", ".bashrc"],
    ["README", "README"],
    ["trailing.", "trailing"],
    ["", ""],
  ];

  it.each(selections)("opens %j focused with %j selected", async (defaultValue, selected) => {
    promptDialog({ title: "Umbenennen", defaultValue });
    const input = promptInput();
    expect(document.activeElement).toBe(input);
    expect(input.value).toBe(defaultValue);
    expect(input.value.slice(input.selectionStart!, input.selectionEnd!)).toBe(selected);
    expect(input.selectionStart).toBe(0);
  });

  it("draws title, label, placeholder and the two buttons in order", () => {
    promptDialog({ title: "Neuer Ordner", label: "Name:", placeholder: "Ordner" });
    const box = onlyBox();
    expect(box.getAttribute("role")).toBe("dialog");
    expect(box.getAttribute("aria-modal")).toBe("true");
    expect(box.getAttribute("aria-label")).toBe("Neuer Ordner");
    expect(box.querySelector("h2")!.textContent).toBe("Neuer Ordner");
    expect(box.querySelector("p")!.textContent).toBe("Name:");
    expect(promptInput().placeholder).toBe("Ordner");
    expect(buttons(box).map((b) => [b.textContent, b.className])).toEqual([
      ["OK", ""],
      ["Abbrechen", "secondary"],
    ]);
  });

  it("keeps an empty text open on Enter and OK, then answers the typed text untrimmed", async () => {
    const answer = answerOf(promptDialog({ title: "Name" }));
    key(promptInput(), "Enter");
    fireEvent.click(buttons(onlyBox())[0]);
    await settle();
    expect(answer.settled).toBe(false);
    expect(boxes()).toHaveLength(1);

    fireEvent.input(promptInput(), { target: { value: "  neu.txt " } });
    key(promptInput(), "Enter");
    await settle();
    expect(answer).toEqual({ settled: true, value: "  neu.txt " });
    expect(boxes()).toHaveLength(0);
  });

  // how the prompt is left, answer
  const endings: [string, (box: HTMLElement) => void, string | null][] = [
    ["Enter in the input", () => key(promptInput(), "Enter"), "a.txt"],
    ["OK", (box) => fireEvent.click(buttons(box)[0]), "a.txt"],
    ["Escape", () => key(promptInput(), "Escape"), null],
    ["the cancel button", (box) => fireEvent.click(buttons(box)[1]), null],
    ["a press on the backdrop", () => fireEvent.mouseDown(document.querySelector(".modal-backdrop")!), null],
  ];

  it.each(endings)("answers through %s", async (_how, act, expected) => {
    const answer = answerOf(promptDialog({ title: "Name", defaultValue: "a.txt" }));
    act(onlyBox());
    await settle();
    expect(answer).toEqual({ settled: true, value: expected });
    expect(document.querySelector(".modal-backdrop")).toBeNull();
  });

  it("stays open after a press inside the box", async () => {
    const answer = answerOf(promptDialog({ title: "Name", defaultValue: "x" }));
    const box = onlyBox();
    fireEvent.mouseDown(box);
    fireEvent.mouseDown(box.querySelector("h2")!);
    await settle();
    expect(answer.settled).toBe(false);
    expect(boxes()).toHaveLength(1);
  });
});

describe("confirm", () => {
  // how the confirmation is left, answer
  const endings: [string, (box: HTMLElement) => void, boolean][] = [
    ["Enter", (box) => key(box, "Enter"), true],
    ["OK", (box) => fireEvent.click(buttons(box)[0]), true],
    ["Escape", (box) => key(box, "Escape"), false],
    ["the cancel button", (box) => fireEvent.click(buttons(box)[1]), false],
    ["a press on the backdrop", () => fireEvent.mouseDown(document.querySelector(".modal-backdrop")!), false],
  ];

  it.each(endings)("answers through %s", async (_how, act, expected) => {
    const answer = answerOf(confirmDialog({ title: "Löschen?", message: "3 Objekte" }));
    const box = onlyBox();
    expect(document.activeElement).toBe(box);
    act(box);
    await settle();
    expect(answer).toEqual({ settled: true, value: expected });
    expect(boxes()).toHaveLength(0);
  });

  it("leaves Enter on a focused button to that button", async () => {
    const answer = answerOf(confirmDialog({ title: "Löschen?", danger: true }));
    const cancel = buttons(onlyBox())[1];
    cancel.focus();
    key(cancel, "Enter");
    await settle();
    expect(answer.settled).toBe(false);
    fireEvent.click(cancel);
    await settle();
    expect(answer).toEqual({ settled: true, value: false });
  });

  // request, button texts and classes
  const layouts: [string, Parameters<typeof confirmDialog>[0], [string | null, string][]][] = [
    ["defaults", { title: "T" }, [["OK", ""], ["Abbrechen", "secondary"]]],
    ["own labels and danger", { title: "T", okLabel: "Löschen", cancelLabel: "Behalten", danger: true }, [["Löschen", "danger"], ["Behalten", "secondary"]]],
  ];

  it.each(layouts)("draws its buttons with %s", (_what, request, expected) => {
    confirmDialog(request);
    const box = onlyBox();
    expect(buttons(box).map((b) => [b.textContent, b.className])).toEqual(expected);
    expect(box.querySelector("p")).toBeNull();
  });

  it("labels cancel in the language of the call", async () => {
    setLanguage("en");
    confirmDialog({ title: "Delete?" });
    expect(buttons(onlyBox())[1].textContent).toBe("Cancel");
    key(onlyBox(), "Escape");

    setLanguage("de");
    confirmDialog({ title: "Löschen?" });
    setLanguage("en");
    expect(buttons(onlyBox())[1].textContent).toBe("Abbrechen");
  });
});

describe("alert and error", () => {
  const endings: [string, (box: HTMLElement) => void][] = [
    ["Enter", (box) => key(box, "Enter")],
    ["Escape", (box) => key(box, "Escape")],
    ["OK", (box) => fireEvent.click(buttons(box)[0])],
    ["a press on the backdrop", () => fireEvent.mouseDown(document.querySelector(".modal-backdrop")!)],
  ];

  it.each(endings)("completes through %s", async (_how, act) => {
    const answer = answerOf(alertDialog({ title: "Hinweis", message: "Fertig" }));
    const box = onlyBox();
    expect(document.activeElement).toBe(box);
    act(box);
    await settle();
    expect(answer).toEqual({ settled: true, value: undefined });
    expect(boxes()).toHaveLength(0);
  });

  it("shows an error under the title of the current language with one danger button", () => {
    setLanguage("en");
    errorDialog("Already exists: /tmp/a\nsecond line");
    const box = onlyBox();
    expect(box.getAttribute("aria-label")).toBe("Error");
    expect(box.querySelector("h2")!.textContent).toBe("Error");
    const message = box.querySelector("p")!;
    expect([message.className, message.textContent]).toEqual(["pre-wrap", "Already exists: /tmp/a\nsecond line"]);
    expect(buttons(box).map((b) => [b.textContent, b.className])).toEqual([["OK", "danger"]]);
  });
});

describe("shared behaviour", () => {
  // The page's key handler listens on the window; nothing typed into a dialog may reach it.
  const opens: [string, () => void, () => Element][] = [
    ["prompt input", () => promptDialog({ title: "Name", defaultValue: "a" }), promptInput],
    ["confirm box", () => confirmDialog({ title: "Sicher?" }), onlyBox],
    ["alert box", () => alertDialog({ title: "Info" }), onlyBox],
  ];

  it.each(opens)("keeps every key in the %s from the window", (_where, open, target) => {
    const seen: string[] = [];
    const listener = (event: KeyboardEvent) => seen.push(event.key);
    window.addEventListener("keydown", listener);
    try {
      open();
      for (const name of ["a", "F5", "Delete", "Backspace", "Tab", "Enter"]) key(target(), name);
      expect(seen).toEqual([]);
    } finally {
      window.removeEventListener("keydown", listener);
    }
  });

  it("answers a replaced request of each kind with its cancel answer and shows the newer one", async () => {
    const firstPrompt = answerOf(promptDialog({ title: "Erster", defaultValue: "eins" }));
    const firstConfirm = answerOf(confirmDialog({ title: "Erste Frage" }));
    const firstAlert = answerOf(alertDialog({ title: "Erster Hinweis" }));
    const secondPrompt = answerOf(promptDialog({ title: "Zweiter", defaultValue: "zwei.txt" }));
    const secondConfirm = answerOf(confirmDialog({ title: "Zweite Frage" }));
    const secondAlert = answerOf(alertDialog({ title: "Zweiter Hinweis" }));
    await settle();
    expect([firstPrompt, firstConfirm, firstAlert]).toEqual([
      { settled: true, value: null },
      { settled: true, value: false },
      { settled: true, value: undefined },
    ]);
    expect(boxes().map((box) => box.getAttribute("aria-label"))).toEqual(["Zweiter", "Zweite Frage", "Zweiter Hinweis"]);
    expect(promptInput().value).toBe("zwei.txt");

    key(promptInput(), "Enter");
    await settle();
    expect([secondPrompt.value, secondConfirm.settled, secondAlert.settled]).toEqual(["zwei.txt", false, false]);
  });

  it("draws the three kinds together, prompt below confirm below alert", () => {
    alertDialog({ title: "C" });
    confirmDialog({ title: "B" });
    promptDialog({ title: "A" });
    expect(boxes().map((box) => box.getAttribute("aria-label"))).toEqual(["A", "B", "C"]);
  });

  it("shows markup in titles, labels and messages as text", () => {
    const markup = '<img src=x onerror="window.hacked=1"><b>fett</b>';
    promptDialog({ title: markup, label: markup, defaultValue: markup });
    confirmDialog({ title: markup, message: markup, okLabel: markup });
    alertDialog({ title: markup, message: markup });
    expect(document.querySelector(".modal-backdrop img, .modal-backdrop b")).toBeNull();
    const texts = boxes().flatMap((box) => [...box.querySelectorAll("h2, p")].map((el) => el.textContent));
    expect(texts).toEqual(Array(6).fill(markup));
    expect(buttons(boxes()[1])[0].textContent).toBe(markup);
    expect(promptInput().value).toBe(markup);
  });
});
