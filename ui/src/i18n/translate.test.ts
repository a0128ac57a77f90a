import { afterEach, describe, expect, it } from "vitest";
import { createMemo, createRoot } from "solid-js";
import { de } from "./de";
import { setLanguage, type Language } from "./language";
import { errorText, translate, type TextParams } from "./translate";

const US = "\u001f";

afterEach(() => setLanguage("en"));

describe("translate", () => {
  // language, key, params, expected
  const cases: [Language, string, TextParams | undefined, string][] = [
    ["en", "pane.ctx.trashN", { count: 3 }, "Move to Trash (3)"],
    ["de", "pane.ctx.trashN", { count: 3 }, "In den Papierkorb (3)"],
    ["en", "no.such.key", undefined, "no.such.key"],
    ["en", "no.such.key", { count: 1 }, "no.such.key"],
    ["en", "toString", undefined, "toString"],
    ["en", "pane.ctx.copyN", { count: "{count}" }, "Copy ({count})"],
    ["en", "sidebar.alreadyFav", { name: "$&-$1-$$" }, "“$&-$1-$$” is already a favorite."],
    ["en", "status.selected", { count: "{size}", size: "1.5 KB" }, " · {size} selected (1.5 KB)"],
    ["en", "status.selected", { count: 2 }, " · 2 selected ({size})"],
    ["en", "jobbar.items", { done: 0, total: "?" }, "0 / ? entries"],
    ["en", "status.selected", { count: 1, size: "2 B", unused: "x" }, " · 1 selected (2 B)"],
    ["de", "pane.dmg.mountedMessage", { path: "/Volumes/X" },
      "Mountpunkt: /Volumes/X\n\nMöchten Sie das Volume auswerfen? (Abbrechen öffnet es)"],
    ["de", "toolbar.refresh", undefined, "Aktualisieren (Strg+Umschalt+R)"],
    ["en", "pane.ctx.properties", undefined, "Get Info (Ctrl+Alt+I)"],
    ["de", "pane.ctx.multiRename", { count: 4 }, "Mehrfach umbenennen… (4) Strg+R"],
    ["en", "sidebar.alreadyFav", { name: "⌘ notes" }, "“⌘ notes” is already a favorite."],
    ["en", "hb.delete", undefined, "Delete (Shift no prompt)"],
  ];

  it.each(cases)("%s %s %o → %j", (language, key, params, expected) => {
    setLanguage(language);
    expect(translate(key, params)).toBe(expected);
  });

  it("falls back to the English text when the German table lacks the key", () => {
    const table = de as Record<string, string>;
    const kept = table["common.ok"];
    delete table["common.ok"];
    try {
      setLanguage("de");
      expect(translate("common.ok")).toBe("OK");
      expect(translate("common.cancel")).toBe("Abbrechen");
    } finally {
      table["common.ok"] = kept;
    }
  });

  it("redraws a view that reads it when the language changes", () => {
    setLanguage("en");
    createRoot((dispose) => {
      const label = createMemo(() => translate("common.cancel"));
      expect(label()).toBe("Cancel");
      setLanguage("de");
      expect(label()).toBe("Abbrechen");
      dispose();
    });
  });
});

describe("errorText", () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  const bare = Object.create(null) as Record<string, unknown>;
  bare.self = bare;
  const ownJson = { toJSON: () => undefined };

  // language, reason, expected
  const cases: [Language, unknown, string][] = [
    ["de", `err.exists${US}/tmp/a`, "Existiert bereits: /tmp/a"],
    ["en", `err.exists${US}/tmp/a`, "Already exists: /tmp/a"],
    ["en", "err.exists", "Already exists: {0}"],
    ["de", "err.exists", "Existiert bereits: {0}"],
    ["en", `  err.exists${US}/tmp/a \n`, "Already exists: /tmp/a"],
    ["en", new Error(`err.exists${US}/x`), "Already exists: /x"],
    ["en", `err.exists${US}$&${US}ignored`, "Already exists: $&"],
    ["en", `err.nfs.noAccessDetails${US}1001${US}100${US}drwx------${US}501`,
      "The connection works, but the server denies access to the contents. The shared folder belongs to user 1001 " +
        "and group 100 and carries permissions drwx------; this computer identifies itself as user 501. Widen the folder " +
        "permissions on the server, or add “all_squash,anonuid=1001,anongid=100” to its entry in “/etc/exports”."],
    ["de", `err.nfs.noAccessDetails${US}{1}${US}g${US}p${US}u`,
      "Die Verbindung steht, doch der Server verweigert den Zugriff auf den Inhalt. Der freigegebene Ordner gehört " +
        "Benutzer {1} und Gruppe g und ist mit den Rechten p versehen; dieser Computer meldet sich als Benutzer u. Weiten " +
        "Sie am Server die Rechte des Ordners aus oder ergänzen Sie den Eintrag in „/etc/exports“ um " +
        "„all_squash,anonuid={1},anongid=g“."],
    ["en", `err.update.failed${US}extra`, "Update check failed."],
    ["en", `err.no.such.key${US}arg`, `err.no.such.key${US}arg`],
    ["en", ` err.no.such.key${US}arg `, ` err.no.such.key${US}arg `],
    ["en", new Error(`NETWORK_BUSY${US}/Volumes/share/a`), `NETWORK_BUSY${US}/Volumes/share/a`],
    ["de", "Pfad enthält ein Nullbyte", "Pfad enthält ein Nullbyte"],
    ["en", "  plain text  ", "  plain text  "],
    ["en", "toString", "toString"],
    ["en", "err.toString", "err.toString"],
    ["en", null, "null"],
    ["en", undefined, "undefined"],
    ["en", { code: 5, detail: "x" }, '{"code":5,"detail":"x"}'],
    ["en", ["err.exists", "/a"], '["err.exists","/a"]'],
    ["en", 42, "42"],
    ["en", false, "false"],
    ["en", circular, "[object Object]"],
    ["en", bare, "[object Object]"],
    ["en", ownJson, "[object Object]"],
  ];

  it.each(cases)("%s %o → %j", (language, reason, expected) => {
    setLanguage(language);
    expect(errorText(reason)).toBe(expected);
  });
});
