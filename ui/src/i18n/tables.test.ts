import { describe, expect, it } from "vitest";
import { de } from "./de";
import { en } from "./en";

const families: [string, number][] = [
  ["common", 11], ["toolbar", 26], ["path", 2], ["tab", 2], ["conflict", 7], ["jobbar", 9], ["rdp", 2],
  ["err", 81], ["pane", 65], ["preview", 5], ["props", 17], ["kind", 14], ["rn", 61], ["search", 7],
  ["sidebar", 25], ["status", 6], ["fn", 22], ["hb", 23], ["jobs", 29], ["sync", 50], ["network", 23], ["about", 6],
  ["nfs", 31], ["remote", 38], ["object", 34], ["update", 11],
];

function familyRuns(keys: string[]): [string, number][] {
  const runs: [string, number][] = [];
  for (const key of keys) {
    const family = key.slice(0, key.indexOf("."));
    const last = runs[runs.length - 1];
    if (last && last[0] === family) last[1] += 1;
    else runs.push([family, 1]);
  }
  return runs;
}

const placeholders = (text: string) => [...text.matchAll(/\{[^{}]*\}/g)].map((m) => m[0]).sort();
const keySymbols = (text: string) => [...text.matchAll(/[⌘⌥⌃⇧]/g)].map((m) => m[0]);

describe("text tables", () => {
  it("hold the same 607 keys in the same order", () => {
    expect(Object.keys(de)).toEqual(Object.keys(en));
    expect(Object.keys(en)).toHaveLength(607);
  });

  it("group the keys into the families, in order and with their sizes", () => {
    expect(familyRuns(Object.keys(en))).toEqual(families);
    expect(familyRuns(Object.keys(de))).toEqual(families);
  });

  it("give every key a text with the same placeholders and key symbols in both languages", () => {
    const differing = Object.keys(en).filter((key) => {
      const german = (de as Record<string, string>)[key];
      const english = (en as Record<string, string>)[key];
      return (
        !german ||
        !english ||
        placeholders(german).join() !== placeholders(english).join() ||
        keySymbols(german).join() !== keySymbols(english).join()
      );
    });
    expect(differing).toEqual([]);
  });

  // key, German, English: a few per family, the texts with line feeds among them
  const texts: [string, string, string][] = [
    ["common.loading", "Lade…", "Loading…"],
    ["common.error", "Fehler: {msg}", "Error: {msg}"],
    ["toolbar.refresh", "Aktualisieren (⌘⇧R)", "Refresh (⌘⇧R)"],
    ["toolbar.langTitle", "Sprache: {label} — klicken zum Wechseln (Auto/DE/EN)",
      "Language: {label} — click to switch (Auto/DE/EN)"],
    ["path.back", "Vorheriger Ordner", "Previous folder"],
    ["tab.new", "Neuer Tab (⌘T)", "New tab (⌘T)"],
    ["conflict.more", "… und {count} weitere", "… and {count} more"],
    ["jobbar.fileBytes", "{done} / {total} ({percent} %)", "{done} / {total} ({percent} %)"],
    ["rdp.connectTitle", "RDP-Sitzung zu {target} in PortaviaRDP öffnen", "Open an RDP session to {target} in PortaviaRDP"],
    ["err.exists", "Existiert bereits: {0}", "Already exists: {0}"],
    ["err.remote.basePath", "Ungültiger Adresspfad. Er darf weder ?, # oder \\ noch // oder .. enthalten.",
      "Invalid address path. It must not contain ?, #, \\, // or .."],
    ["err.update.failed", "Update-Prüfung fehlgeschlagen.", "Update check failed."],
    ["err.admin.noAuthService", "Löschen als Administrator braucht den Authentifizierungsdienst des Desktops (polkit), der nicht erreichbar ist. Es wurde nichts gelöscht.",
      "Deleting as administrator needs the desktop's authentication service (polkit), which cannot be reached. Nothing was deleted."],
    ["pane.col.perms", "Rechte", "Permissions"],
    ["pane.dmg.mountedMessage", "Mountpunkt: {path}\n\nMöchten Sie das Volume auswerfen? (Abbrechen öffnet es)",
      "Mount point: {path}\n\nDo you want to eject the volume? (Cancel will open it)"],
    ["preview.binary", "Binärdatei — keine Vorschau", "Binary file — no preview"],
    ["props.contentCounts", "{files} Dateien, {dirs} Ordner", "{files} files, {dirs} folders"],
    ["rn.scope.name", "Name", "Name"],
    ["rn.prefix", "Prefix:", "Prefix:"],
    ["rn.counterHint", "{n} = Zähler", "{n} = counter"],
    ["rn.summaryConflicts", "{changed} von {total} Objekten werden umbenannt · Konflikte",
      "Renaming {changed} of {total} items · conflicts"],
    ["rn.case.lower", "kleinbuchstaben", "lowercase"],
    ["search.hitsMax", "{count} Treffer (max)", "{count} hits (max)"],
    ["sidebar.ejectConfirm", 'Soll "{name}" ausgeworfen werden?', 'Eject "{name}"?'],
    ["status.items", " Einträge", " items"],
    ["fn.delete.title", "In Papierkorb (F8 / ⇧F8 ohne Nachfrage)", "Move to Trash (F8 / ⇧F8 no prompt)"],
    ["hb.keys.f3", "F3 / Leer", "F3 / Space"],
    ["jobs.trash.one", '"{name}" wird in den Papierkorb verschoben.', '"{name}" will be moved to the Trash.'],
    ["jobs.trash.forceAdmin",
      "Papierkorb-Verschieben fehlgeschlagen:\n{msg}\n\nEndgültig als Administrator löschen?",
      "Move to Trash failed:\n{msg}\n\nPermanently delete as administrator?"],
    ["jobs.trash.protectedAdmin",
      '"{name}" ist geschützt und kann nicht in den Papierkorb verschoben werden.\n\nEndgültig als Administrator löschen?',
      '"{name}" is protected and cannot be moved to the Trash.\n\nPermanently delete as administrator?'],
    ["jobs.recursiveTarget",
      "„{name}“ kann nicht in sich selbst oder einen Unterordner kopiert bzw. verschoben werden.",
      "“{name}” cannot be copied or moved into itself or one of its subfolders."],
    ["sync.ignorePlaceholder", "node_modules/\n*.log\ncache/", "node_modules/\n*.log\ncache/"],
    ["sync.preparingBackground", "Synchronisationsvorschau läuft im Hintergrund. Du kannst weiterarbeiten.",
      "Synchronization preview is running in the background. You can keep working."],
    ["network.connectionSettings", "Verbindungseinstellungen", "Connection settings"],
    ["network.insecureWarning",
      "{url} verwendet ein unsicheres Netzwerkprotokoll. Daten und Zugangsdaten könnten unterwegs mitgelesen oder verändert werden. Fortfahren?",
      "{url} uses an insecure network protocol. Data and credentials could be read or modified in transit. Continue?"],
    ["about.licenseName", "MIT-Lizenz", "MIT License"],
    ["nfs.needHostAndPath", "Bitte Server angeben und einen Freigabepfad, der mit „/“ beginnt.",
      "Please enter a server and an exported path starting with “/”."],
    ["nfs.connecting", "Verbindung wird aufgebaut ...", "Connecting ..."],
    ["remote.port", "Port (leer = {port})", "Port (empty = {port})"],
    ["object.edit", "Objekt-Speicherprofil bearbeiten", "Edit object storage profile"],
    ["object.secretStored", "✓ Im Schlüsselbund des Desktops gespeichert", "✓ Stored in the desktop's keyring"],
    ["toolbar.theme.dark", "Dunkel", "Dark"],
    ["toolbar.syncMerge.mode", "Sync-Modus: Merge (Dateien kopieren) – klicken für Navigation",
      "Sync mode: merge (copy files) – click for navigation"],
    ["kind.text", "Textdokument", "Text document"],
    ["kind.other", "{ext}-Datei", "{ext} file"],
    ["sync.drive.offline", "Netzwerk-Laufwerk ist offline: {reason}", "Network drive is offline: {reason}"],
    ["network.protocol.s3", "S3 (Objekt-Speicher)", "S3 (object storage)"],
    ["err.remote.rcloneMissing", "Das Programm rclone fehlt. Bitte das Paket rclone installieren (sudo apt install rclone).",
      "The program rclone is missing. Please install the rclone package (sudo apt install rclone)."],
    ["update.downloading", "Tandemix – Update wird geladen … {percent} %", "Tandemix – Downloading update … {percent} %"],
  ];

  it.each(texts)("%s reads as given", (key, german, english) => {
    expect([(de as Record<string, string>)[key], (en as Record<string, string>)[key]]).toEqual([german, english]);
  });

  // The program runs on Linux: its texts speak of this computer and the desktop's keyring.
  it("name no facility of another platform in either language", () => {
    const foreign = /macOS|\bMac\b|Keychain|\bDock\b|Finder/;
    const named = (table: Record<string, string>) => Object.entries(table).filter(([, text]) => foreign.test(text)).map(([key]) => key);
    expect([...named(de), ...named(en)]).toEqual([]);
  });

  it("leave out the keys no view shows", () => {
    const absent = ["network.connectServer", "network.invalidWebdav", "network.connecting", "err.remote.keychainUnavailable"];
    expect(absent.filter((key) => key in en || key in de)).toEqual([]);
  });
});
