// The help and licence content against the program's outline: sections, titles, counts, terms,
// the keyboard reference word for word, every item described, and prose that is true here.
import { describe, expect, it } from "vitest";
import { helpContent, licenseContent } from "./content";
import type { HelpSection, InfoItem } from "./infoContent";

type Pair = [de: string, en: string];

// Sections of the help: titles, whether they open with an introduction, and the item terms.
const helpOutline: { title: Pair; intro: boolean; terms?: Pair[] }[] = [
  {
    title: ["Erste Schritte", "Getting started"],
    intro: true,
    terms: [
      ["Das Zwei-Fenster-Prinzip", "The dual-pane principle"],
      ["Aktiver Bereich", "Active pane"],
      ["Ordner öffnen", "Opening folders"],
      ["Die erste Kopie", "Your first copy"],
      ["Tippen zum Springen", "Type to jump"],
      ["Hilfe unterwegs", "Help along the way"],
    ],
  },
  {
    title: ["Oberfläche im Überblick", "The interface"],
    intro: true,
    terms: [
      ["Werkzeugleiste", "Toolbar"],
      ["Pfadleiste", "Path bar"],
      ["Tabs", "Tabs"],
      ["Seitenleiste (⌘B)", "Sidebar (⌘B)"],
      ["Dateiliste", "File list"],
      ["Funktionsleiste", "Function key bar"],
      ["Statusleiste", "Status bar"],
    ],
  },
  {
    title: ["Dateien verwalten", "Working with files"],
    intro: false,
    terms: [
      ["Kopieren & Verschieben (F5/F6)", "Copy & move (F5/F6)"],
      ["Drag & Drop", "Drag & drop"],
      ["Zwischenablage (⌘C/⌘V)", "Clipboard (⌘C/⌘V)"],
      ["Löschen (F8/Entf/⌘⌫)", "Delete (F8/Del/⌘⌫)"],
      ["Umbenennen (F2/⌘R)", "Rename (F2/⌘R)"],
      ["Duplizieren (⌘D)", "Duplicate (⌘D)"],
      ["Neuer Ordner (F7)", "New folder (F7)"],
      ["ZIP (⌘E)", "ZIP (⌘E)"],
      ["Filtern (⌘F)", "Filter (⌘F)"],
      ["Schnellansicht (Leertaste/F3)", "Quick Look (Space/F3)"],
      ["Eigenschaften (⌥⌘I)", "Properties (⌥⌘I)"],
    ],
  },
  {
    title: ["Ansichten & Modi", "Views & modes"],
    intro: true,
    terms: [
      ["Erweiterte Ansicht (Spalten)", "Extended view (columns)"],
      ["Vergleichs-Modus", "Compare mode"],
      ["Folgemodus", "Follow mode"],
      ["Vorschau-Bereich (⌘I)", "Preview pane (⌘I)"],
      ["Versteckte Dateien (⌘.)", "Hidden files (⌘.)"],
      ["Design & Sprache", "Theme & language"],
    ],
  },
  { title: ["Tastenkombinationen", "Keyboard shortcuts"], intro: false },
  {
    title: ["Verzeichnisse synchronisieren", "Folder synchronization"],
    intro: true,
    terms: [
      ["Einweg-Synchronisation", "One-way synchronization"],
      ["Zwei-Wege-Synchronisation", "Two-way synchronization"],
      ["S3- und Swift-Ziele", "S3 and Swift targets"],
      ["Ausschlussregeln", "Exclusion rules"],
      ["SHA-256-Inhaltsprüfung", "SHA-256 content verification"],
      ["Sync-Profile", "Sync profiles"],
      ["Remote-Desktop", "Remote desktop"],
    ],
  },
  {
    title: ["Netzwerkprotokolle", "Network protocols"],
    intro: true,
    terms: [
      ["smb://", "smb://"],
      ["https:// (WebDAV)", "https:// (WebDAV)"],
      ["sftp:// (SSH)", "sftp:// (SSH)"],
      ["ftps:// und ftpes://", "ftps:// and ftpes://"],
      ["S3 und OpenStack Swift", "S3 and OpenStack Swift"],
      ["Netzwerk in der Seitenleiste", "Network in the sidebar"],
      ["Löschen auf Netzlaufwerken", "Deleting on network shares"],
      ["Unsichere lokale Protokolle", "Insecure local protocols"],
      ["rclone im Hintergrund", "rclone in the background"],
    ],
  },
  {
    title: ["Anmeldedaten & Schlüsselbund", "Credentials & keyring"],
    intro: true,
    terms: [
      ["S3-/Swift-Geheimnisse", "S3/Swift secrets"],
      ["Passwortabfrage", "Password prompt"],
      ["Dialog „webdavfs_agent…“", "“webdavfs_agent…” dialog"],
      ["Mountet trotz „Nicht erlauben“", "Mounts despite “Deny”"],
      ["Wieder nachfragen lassen", "Make it ask again"],
      ["Nachfragen abschalten", "Stop the prompt"],
      ["NFS", "NFS"],
    ],
  },
  {
    title: ["Tipps & Problemlösungen", "Tips & troubleshooting"],
    intro: false,
    terms: [
      ["Langsames Netzlaufwerk?", "Slow network share?"],
      ["Dauerhafte Ausschlüsse", "Permanent exclusions"],
      ["Gelöscht statt Papierkorb?", "Deleted instead of trashed?"],
      ["Favoriten pflegen", "Managing favorites"],
      ["Etwas ging schief?", "Something went wrong?"],
      ["Tastenkürzel lernen", "Learning the shortcuts"],
    ],
  },
];

// The keyboard reference: group titles, then key (German, English) and description (German, English).
const keyboard: { title: Pair; rows: [Pair, Pair][] }[] = [
  {
    title: ["Navigation", "Navigation"],
    rows: [
      [["↑ / ↓", "↑ / ↓"], ["Auswahl bewegen", "Move the selection"]],
      [["⇞ / ⇟", "⇞ / ⇟"], ["20 Einträge springen", "Jump 20 entries"]],
      [["Home / End", "Home / End"], ["An den Anfang / das Ende", "Go to the beginning / end"]],
      [["Enter", "Enter"], ["Ordner öffnen bzw. Datei starten", "Open folder or launch file"]],
      [["⌫ oder ⌘↑", "⌫ or ⌘↑"], ["Eine Ebene nach oben", "Go up one level"]],
      [["Tab", "Tab"], ["Aktiven Bereich wechseln", "Switch active pane"]],
      [["Buchstaben", "Letters"], ["Type-ahead: zum passenden Eintrag springen", "Type-ahead: jump to the matching entry"]],
      [["Esc", "Esc"], ["Filter zurücksetzen", "Clear the filter"]],
    ],
  },
  {
    title: ["Dateien", "Files"],
    rows: [
      [["F2", "F2"], ["Umbenennen", "Rename"]],
      [["⌘R", "⌘R"], ["Mehrfach-Umbenennen", "Batch rename"]],
      [["F5", "F5"], ["Kopieren in den anderen Bereich", "Copy to the other pane"]],
      [["F6", "F6"], ["Verschieben in den anderen Bereich", "Move to the other pane"]],
      [["F7", "F7"], ["Neuer Ordner", "New folder"]],
      [["F8 / Entf / ⌘⌫", "F8 / Del / ⌘⌫"], ["Löschen – mit ⇧ ohne Nachfrage", "Delete – with ⇧ without asking"]],
      [["⌘D", "⌘D"], ["Duplizieren", "Duplicate"]],
      [["⌘C / ⌘V", "⌘C / ⌘V"], ["Zwischenablage: kopieren / einfügen", "Clipboard: copy / paste"]],
      [["⌘E", "⌘E"], ["ZIP packen bzw. entpacken", "Pack / extract ZIP"]],
      [["⌘Z", "⌘Z"], ["Letzte Löschung rückgängig", "Undo last deletion"]],
      [["Leertaste / F3", "Space / F3"], ["Schnellansicht (Quick Look)", "Quick Look"]],
      [["⌥⌘I", "⌥⌘I"], ["Eigenschaften anzeigen", "Show properties"]],
    ],
  },
  {
    title: ["Ansicht & Fenster", "View & window"],
    rows: [
      [["F1", "F1"], ["Tasten-Kurzhilfe in der Statusleiste", "Quick key reference in the status bar"]],
      [["⌘I", "⌘I"], ["Vorschau-Bereich ein/aus", "Toggle preview pane"]],
      [["⌘.", "⌘."], ["Versteckte Dateien ein/aus", "Toggle hidden files"]],
      [["⌘⇧R", "⌘⇧R"], ["Ordner neu einlesen", "Reload folder"]],
      [["⌘B", "⌘B"], ["Seitenleiste ein/aus", "Toggle sidebar"]],
      [["⌘F", "⌘F"], ["Filter / Suche", "Filter / search"]],
      [["⌘K", "⌘K"], ["Mit Server verbinden", "Connect to server"]],
      [["⌘N", "⌘N"], ["Neues Fenster", "New window"]],
      [["⌘T / ⌘W", "⌘T / ⌘W"], ["Tab öffnen / schließen", "Open / close tab"]],
      [["⌘1–9", "⌘1–9"], ["Tab wechseln", "Switch tab"]],
      [["⌥1–⌥9", "⌥1–⌥9"], ["Favorit öffnen", "Open favorite"]],
    ],
  },
];

const licenseOutline: { title: Pair; items: number; outro: boolean }[] = [
  { title: ["MIT-Lizenz", "MIT licence"], items: 4, outro: true },
  { title: ["Verwendete Module und deren Lizenzen", "Components used and their licences"], items: 5, outro: true },
  { title: ["Lizenztexte im Programmpaket", "Licence texts in the app bundle"], items: 4, outro: false },
];

const languages = [
  ["de", 0],
  ["en", 1],
] as const;

const allItems = (section: HelpSection): InfoItem[] => [...(section.items ?? []), ...(section.groups ?? []).flatMap((g) => g.items)];

describe("help content", () => {
  it.each(languages)("in %s has the window's title and the nine sections of the outline", (language, i) => {
    const help = helpContent[language];
    expect([help.title, help.navLabel]).toEqual([["Tandemix – Hilfe", "Tandemix – Help"][i], ["Hilfethemen", "Help topics"][i]]);
    expect(help.sections.map((s) => s.title)).toEqual(helpOutline.map((o) => o.title[i]));
    help.sections.forEach((section, n) => {
      const outline = helpOutline[n];
      expect(section.intro !== undefined, section.title).toBe(outline.intro);
      if (outline.terms) {
        expect(section.items?.map((item) => item.term)).toEqual(outline.terms.map((t) => t[i]));
        expect(section.groups).toBeUndefined();
      }
    });
    expect(help.sections.flatMap(allItems)).toHaveLength(90);
  });

  it.each(languages)("in %s holds the keyboard reference word for word, in three groups only", (language, i) => {
    const reference = helpContent[language].sections[4];
    expect(reference.intro).toBeUndefined();
    expect(reference.items).toBeUndefined();
    expect(reference.groups?.map((g) => [g.title, g.items.map((item) => [item.term, item.desc])])).toEqual(
      keyboard.map((g) => [g.title[i], g.rows.map(([key, desc]) => [key[i], desc[i]])]),
    );
  });
});

describe("licence content", () => {
  it.each(languages)("in %s has three sections of 13 items with their introductions and closing paragraphs", (language, i) => {
    const license = licenseContent[language];
    expect([license.title, license.navLabel]).toEqual([["Tandemix – Lizenz", "Tandemix – Licence"][i], ["Lizenzthemen", "Licence topics"][i]]);
    expect(license.sections.map((s) => [s.title, s.items.length, s.outro !== undefined, s.intro !== ""])).toEqual(
      licenseOutline.map((o) => [o.title[i], o.items, o.outro, true]),
    );
  });

  it.each(languages)("in %s names the rights holder, the licence file and the four files of the licence folder", (language) => {
    const [mit, components, files] = licenseContent[language].sections;
    expect(mit.items[0].desc).toBe("Copyright (c) 2026 The Tandemix authors.");
    expect(mit.outro).toMatch(/\bLICENSE\b.*\blicenses\b/);
    expect(components.outro).toContain("THIRD-PARTY-NOTICES.txt");
    expect(files.intro).toContain("licenses");
    expect(files.items.map((item) => item.term)).toEqual(["LICENSE", "THIRD-PARTY-NOTICES.txt", "LGPL-2.1.txt", "PERMISSIVE-LICENSES.txt"]);
  });
});

describe("every text", () => {
  const contents = languages.flatMap(([language]) => [
    [`help ${language}`, helpContent[language].sections] as const,
    [`licence ${language}`, licenseContent[language].sections] as const,
  ]);

  it.each(contents)("of the %s describes each item", (_, sections) => {
    for (const section of sections) {
      for (const item of allItems(section as HelpSection)) expect(item.desc.trim(), item.term).not.toBe("");
    }
  });

  // The program's own documentation names this system's facilities, not another platform's.
  it.each(contents)("of the %s names no product of another platform in its titles, terms and paragraphs", (_, sections) => {
    const texts = sections.flatMap((section) => [
      section.title,
      section.intro ?? "",
      ("outro" in section ? section.outro : "") ?? "",
      ...allItems(section as HelpSection).flatMap((item) => [item.term, item.desc]),
    ]);
    for (const text of texts) {
      expect(text).not.toMatch(/Finder|Dock|Time Machine|System Settings|Systemeinstellungen|macOS|\bMac\b|Keychain/);
    }
  });
});
