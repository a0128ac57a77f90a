// The about box and the help and licence windows in jsdom: opening, sections, language, the
// licence link, closing, focus, roles and names, and keys that stay inside.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render } from "@solidjs/testing-library";
import { setLanguage } from "../../i18n";
import { keyHandler } from "../keyHandler";
import { setFilter } from "../modes";
import { setShellForTests } from "../shell";
import { appStore } from "../storeState";
import { AboutDialog } from "./AboutDialog";
import { HelpDialog, LicenseDialog } from "./InfoWindows";
import { aboutState, helpState, licenseState, openAbout, openHelp, openLicense } from "./infoState";

let version: () => Promise<unknown>;

const dialogs = () => [...document.querySelectorAll<HTMLElement>("[role='dialog']")];
const onlyDialog = () => {
  expect(dialogs()).toHaveLength(1);
  return dialogs()[0];
};
const shownSection = () => document.querySelector(".help-section h3")?.textContent;
const navButtons = () => [...document.querySelectorAll<HTMLButtonElement>(".help-nav button")];
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  localStorage.clear();
  setLanguage("en");
  version = async () => "0.5.18";
  setShellForTests({
    invoke: (name) => (name === "app_version" ? version() : Promise.reject(`unexpected ${name}`)),
  });
  render(() => (
    <>
      <AboutDialog />
      <HelpDialog />
      <LicenseDialog />
    </>
  ));
});

afterEach(() => {
  aboutState.close();
  helpState.close();
  licenseState.close();
  window.removeEventListener("keydown", keyHandler);
  cleanup();
});

describe("about box", () => {
  it("shows name, tagline, the version read anew, the author and the licence link", async () => {
    await openAbout();
    const box = onlyDialog();
    expect(box.className).toBe("modal about-modal");
    expect(box.getAttribute("aria-label")).toBe("About Tandemix");
    expect(box.querySelector(".about-tagline")!.textContent).toBe("Dual-pane file manager for Linux");
    expect([...box.querySelectorAll(".about-grid dt, .about-grid dd")].map((e) => e.textContent)).toEqual([
      "Version",
      "0.5.18",
      "Author",
      "The Tandemix authors",
      "License",
      "MIT License",
    ]);
    aboutState.close();
    version = async () => "0.5.19";
    await openAbout();
    expect(document.querySelector(".about-grid dd")!.textContent).toBe("0.5.19");
  });

  it("shows — when the version cannot be read", async () => {
    version = () => Promise.reject("no shell");
    await openAbout();
    expect(document.querySelector(".about-grid dd")!.textContent).toBe("—");
  });

  it("closes itself and opens the licence window from its link: only one of them is open", async () => {
    await openAbout();
    document.querySelector<HTMLButtonElement>(".about-grid .link-like")!.click();
    const box = onlyDialog();
    expect(box.className).toBe("modal help-modal");
    expect(box.getAttribute("aria-label")).toBe("Tandemix – Licence");
    expect(shownSection()).toBe("MIT licence");
  });
});

describe("help and licence windows", () => {
  it("are modal dialogs named by their title, with a named list of sections, and take the focus", async () => {
    openHelp();
    await settle();
    const box = onlyDialog();
    expect([box.getAttribute("aria-modal"), box.getAttribute("tabindex"), box.getAttribute("aria-label")]).toEqual([
      "true",
      "-1",
      "Tandemix – Help",
    ]);
    expect(document.activeElement).toBe(box);
    expect(box.querySelector(".help-nav")!.getAttribute("aria-label")).toBe("Help topics");
    expect(navButtons()).toHaveLength(9);
    expect(navButtons()[0].classList.contains("active")).toBe(true);
  });

  it("open at the first section, also from the menu while open on the seventh", () => {
    openHelp();
    navButtons()[6].click();
    expect(shownSection()).toBe("Network protocols");
    expect(navButtons()[6].classList.contains("active")).toBe(true);
    openHelp(); // the menu's "tandemix://help"
    expect(onlyDialog()).toBeTruthy();
    expect(shownSection()).toBe("Getting started");
  });

  it("redraw in the other language on the same section", () => {
    openLicense();
    navButtons()[1].click();
    expect(shownSection()).toBe("Components used and their licences");
    setLanguage("de");
    expect(onlyDialog().getAttribute("aria-label")).toBe("Tandemix – Lizenz");
    expect(shownSection()).toBe("Verwendete Module und deren Lizenzen");
    expect(document.querySelector(".help-nav")!.getAttribute("aria-label")).toBe("Lizenzthemen");
    expect(document.querySelector(".modal-actions button")!.textContent).toBe("Schließen");
  });

  it("keep a section beyond the content's end on the last one", () => {
    openLicense();
    licenseState.select(7);
    expect(shownSection()).toBe("Licence texts in the app bundle");
    expect(navButtons()[2].classList.contains("active")).toBe(true);
  });

  it.each([
    ["de", "Mehrfach-Umbenennen", "Strg+R", "Strg+Umschalt+R", "Alt+1–Alt+9"],
    ["en", "Batch rename", "Ctrl+R", "Ctrl+Shift+R", "Alt+1–Alt+9"],
  ] as const)("show the keys with this system's names in %s", (language, batch, key, reload, favourites) => {
    setLanguage(language);
    openHelp();
    navButtons()[4].click();
    const rows = [...document.querySelectorAll(".help-group dt")].map((dt) => [dt.textContent, dt.nextElementSibling!.textContent]);
    expect(rows).toContainEqual([key, batch]);
    expect(rows.map(([term]) => term)).toEqual(expect.arrayContaining([reload, favourites]));
    expect(document.body.textContent).not.toMatch(/[⌘⌥⇧]/);
  });

  it("show a section's introduction, items, groups and closing paragraph in that order", () => {
    openLicense();
    const section = document.querySelector(".help-section")!;
    expect([...section.children].map((e) => e.className || e.tagName)).toEqual(["H3", "help-intro", "help-grid", "help-intro"]);
    openHelp();
    navButtons()[4].click();
    expect([...document.querySelector(".help-section")!.children].map((e) => e.className || e.tagName)).toEqual([
      "H3",
      "help-group",
      "help-group",
      "help-group",
    ]);
  });
});

describe("closing and keys", () => {
  it.each([
    ["the close button", () => document.querySelector<HTMLButtonElement>(".modal-actions button")!.click()],
    ["Escape", () => fireEvent.keyDown(onlyDialog(), { key: "Escape" })],
    ["a press on the backdrop", () => fireEvent.mouseDown(document.querySelector(".modal-backdrop")!)],
  ])("%s closes each of them", async (_, close) => {
    for (const open of [openAbout, openHelp, openLicense]) {
      await open();
      close();
      expect(dialogs()).toHaveLength(0);
    }
  });

  it("a press inside the box keeps it open and goes no further", () => {
    openHelp();
    let reached = false;
    document.addEventListener("mousedown", () => (reached = true));
    fireEvent.mouseDown(document.querySelector(".help-body")!);
    expect(dialogs()).toHaveLength(1);
    expect(reached).toBe(false);
  });

  it("Escape in the help window closes it and leaves a pane's filter alone", () => {
    window.addEventListener("keydown", keyHandler);
    setFilter(appStore.active, "report");
    openHelp();
    const box = onlyDialog();
    let reachedWindow = 0;
    const count = () => reachedWindow++;
    window.addEventListener("keydown", count);
    fireEvent.keyDown(box, { key: "ArrowDown", bubbles: true });
    fireEvent.keyDown(box.querySelector(".help-nav button")!, { key: "Escape", bubbles: true });
    window.removeEventListener("keydown", count);
    expect(helpState.open()).toBe(false);
    expect(reachedWindow).toBe(0);
    expect(appStore[appStore.active].filter).toBe("report");
  });
});
