// Das Hilfefenster auf Deutsch. Tastensymbole (⌘ ⌥ ⇧) bleiben hier stehen; das Fenster zeigt sie mit
// den Tastennamen dieses Systems. Die Tastenübersicht ist die eigene Liste des Programms, Wort für Wort.
import type { HelpContent } from "./infoContent";

export const helpDe: HelpContent = {
  title: "Tandemix – Hilfe",
  navLabel: "Hilfethemen",
  sections: [
    {
      title: "Erste Schritte",
      intro:
        "Tandemix zeigt zwei Ordner nebeneinander. Sie wählen Dateien in einem Bereich und kopieren oder verschieben sie in den Ordner des anderen. Alles geht mit der Tastatur, und die Maus funktioniert überall ebenso.",
      items: [
        {
          term: "Das Zwei-Fenster-Prinzip",
          desc: "Jedes Fenster hat einen linken und einen rechten Dateibereich, jeder mit eigenen Tabs und eigenem Verlauf. Öffnen Sie die Quelle im einen Bereich und das Ziel im anderen: F5 kopiert und F6 verschiebt die ausgewählten Einträge des aktiven Bereichs in den Ordner, den der andere Bereich zeigt.",
        },
        {
          term: "Aktiver Bereich",
          desc: "Der Bereich mit dem farbigen Rahmen und der farbigen Pfadleiste bekommt Ihre Tastendrücke. Tab wechselt zum anderen Bereich, ein Klick in einen Bereich macht ihn aktiv. Statusleiste und Vorschau beziehen sich immer auf den aktiven Bereich.",
        },
        {
          term: "Ordner öffnen",
          desc: "Doppelklicken Sie einen Ordner oder drücken Sie Enter, um ihn zu öffnen; ⌫ oder ⌘↑ geht eine Ebene nach oben. Ein Klick auf einen Teil der Pfadleiste springt in diesen Ordner. Enter oder ein Doppelklick auf eine Datei öffnet sie mit dem Programm, das Ihr Desktop für ihren Typ verwendet.",
        },
        {
          term: "Die erste Kopie",
          desc: "Wählen Sie Dateien in einem Bereich aus (ein Klick wählt eine, ⇧ und Klick einen Bereich, ⌘ und Klick fügt eine hinzu oder nimmt sie heraus), öffnen Sie das Ziel im anderen Bereich und drücken Sie F5. Gibt es dort schon eine Datei dieses Namens, entscheiden Sie: überschreiben, beide behalten oder überspringen. Die Auftragsleiste zeigt den Fortschritt und kann die Kopie abbrechen.",
        },
        {
          term: "Tippen zum Springen",
          desc: "Tippen Sie die ersten Buchstaben eines Namens, und die Markierung springt zum nächsten Eintrag, der damit beginnt. Derselbe Buchstabe noch einmal geht durch die Namen mit diesem Anfang; nach einer Pause von 0,8 Sekunden beginnt der nächste Buchstabe eine neue Suche.",
        },
        {
          term: "Hilfe unterwegs",
          desc: "F1 zeigt die Hilfeleiste mit den wichtigsten Tasten. Die Funktionsleiste unten bietet die Hauptbefehle als Schaltflächen, und jede Schaltfläche der Werkzeugleiste nennt Befehl und Taste, wenn Sie darauf zeigen. Dieses Fenster öffnet die Schaltfläche „?“ oder Hilfe › Tandemix-Hilfe.",
        },
      ],
    },
    {
      title: "Oberfläche im Überblick",
      intro:
        "Von oben nach unten zeigt ein Fenster die Werkzeugleiste, die Seitenleiste neben den beiden Dateibereichen (und, wenn eingeschaltet, den Vorschau-Bereich), die Auftragsleiste, solange etwas läuft, die Statusleiste, die Hilfeleiste und die Funktionsleiste. Die Menüs stehen in der Menüleiste des Fensters.",
      items: [
        {
          term: "Werkzeugleiste",
          desc: "Links: Seitenleiste, Vorschau, neu einlesen, letzte Löschung rückgängig, versteckte Dateien, Terminal, erweiterte Ansicht, Vergleichs-Modus, Folgemodus und der Modus für Maus-Drag. In der Mitte, über der Grenze zwischen den Bereichen, die Sync-Zentrale: Ihre Pfeile übernehmen den Ordner des anderen Bereichs oder vergleichen und synchronisieren ihn auf diese Seite. Rechts: Design, Sprache, Über, Hilfe und Lizenz.",
        },
        {
          term: "Pfadleiste",
          desc: "Zeigt den Ordner des Bereichs in anklickbaren Teilen. „↑“ geht zum übergeordneten Ordner, „←“ zurück zum vorherigen Ordner dieses Bereichs. Innerhalb eines Laufwerks des Programms beginnt der Pfad beim Laufwerk, sodass Sie es nicht versehentlich nach oben verlassen.",
        },
        {
          term: "Tabs",
          desc: "Jeder Bereich hält mehrere Ordner als Tabs offen. ⌘T öffnet einen Tab im aktuellen Ordner, ⌘W schließt ihn, ⌘1 bis ⌘9 wechseln zu einem Tab; die Schaltfläche „+“ öffnet ebenfalls einen, und ein Klick mit der mittleren Maustaste auf einen Tab schließt ihn. Tabs, Ordner und Aufteilung kehren beim nächsten Öffnen des Fensters zurück.",
        },
        {
          term: "Seitenleiste (⌘B)",
          desc: "Listet Ihre Favoriten, die eingehängten Laufwerke (mit Auswerfen-Schaltfläche), die Netzlaufwerke, die gespeicherten Sync-Profile und, wenn das Programm Portavia installiert ist, dessen Remote-Desktop-Profile. Ein Klick öffnet den Eintrag im aktiven Bereich. Ihr rechter Rand lässt sich zum Ändern der Breite ziehen.",
        },
        {
          term: "Dateiliste",
          desc: "Zeigt Name, Größe und Änderungsdatum; Ordner stehen vorn. Ein Klick auf einen Spaltenkopf sortiert danach, ein zweiter kehrt die Reihenfolge um. Ein Rechtsklick öffnet das Kontextmenü mit Öffnen, „Öffnen mit“, Kopieren, Verknüpfungen, ZIP, Eigenschaften und Löschen.",
        },
        {
          term: "Funktionsleiste",
          desc: "Die Schaltflächen unten starten die Hauptbefehle per Klick: Hilfe, Umbenennen, Schnellansicht, Kopieren, Verschieben, Neuer Ordner, Löschen, ZIP, neu einlesen, Terminal und versteckte Dateien. Jede zeigt ihre Taste; mit gehaltenem ⇧ löscht die Löschen-Schaltfläche ohne Nachfrage.",
        },
        {
          term: "Statusleiste",
          desc: "Zeigt, wie viele Einträge der aktive Bereich listet, wie viele davon ausgewählt sind und wie groß die ausgewählten Dateien zusammen sind, welcher Bereich aktiv ist und ob versteckte Dateien angezeigt werden.",
        },
      ],
    },
    {
      title: "Dateien verwalten",
      items: [
        {
          term: "Kopieren & Verschieben (F5/F6)",
          desc: "Kopiert oder verschiebt die ausgewählten Einträge (oder den Eintrag unter der Markierung) in den Ordner des anderen Bereichs. Vorhandene Namen werden einmal abgefragt: überschreiben, beide unter freiem Namen behalten, überspringen oder alles abbrechen. Die Auftragsleiste zeigt den Fortschritt und bricht ab; je Fenster läuft ein Auftrag zur Zeit.",
        },
        {
          term: "Drag & Drop",
          desc: "Ziehen Sie Einträge aus einem Bereich in den anderen oder auf eine Ordnerzeile: Die Drag-Modus-Schaltfläche der Werkzeugleiste entscheidet, ob das kopiert oder verschiebt, und ⌥ beim Loslassen tut das andere. Aus einem Bereich herausgezogene Einträge gehen als Dateien an den Dateimanager des Desktops oder ein anderes Programm; aus einem anderen Programm hereingezogene Dateien werden immer in den Ordner kopiert, auf dem sie landen.",
        },
        {
          term: "Zwischenablage (⌘C/⌘V)",
          desc: "⌘C legt die ausgewählten Dateien als Dateien in die Zwischenablage, wo der Dateimanager des Desktops und andere Programme sie einfügen können. ⌘V kopiert dort kopierte Dateien in den Ordner des aktiven Bereichs und fragt nach vorhandenen Namen wie eine Kopie.",
        },
        {
          term: "Löschen (F8/Entf/⌘⌫)",
          desc: "Nach einer Rückfrage verschwinden die Einträge sofort; zehn Minuten lang holt ⌘Z oder die Schaltfläche „↶“ sie zurück, danach kommen sie in den Papierkorb des Desktops. Mit gehaltenem ⇧ entfällt die Rückfrage. Auf Netzwerkorten und Laufwerken gibt es keinen Papierkorb: Dort ist Löschen endgültig. Durch Dateiattribute gesperrte Einträge lassen sich nach Rückfrage mit Administratorrechten löschen.",
        },
        {
          term: "Umbenennen (F2/⌘R)",
          desc: "F2 bearbeitet den Namen an Ort und Stelle, der Teil vor der Endung ist ausgewählt; Enter übernimmt den neuen Namen, Escape behält den alten. ⌘R benennt die ganze Auswahl in einem Schritt um: Text ersetzen, Text und Nummern hinzufügen, Groß- und Kleinschreibung oder Endung ändern, mit einer Vorschau jedes neuen Namens. Scheitert ein Schritt, erhalten alle Einträge ihre alten Namen zurück.",
        },
        {
          term: "Duplizieren (⌘D)",
          desc: "Kopiert die ausgewählten Einträge unter einem freien Namen in denselben Ordner: Aus notiz.txt wird notiz copy.txt, die nächste Kopie heißt notiz copy 2.txt.",
        },
        {
          term: "Neuer Ordner (F7)",
          desc: "Fragt nach einem Namen und legt den Ordner im aktiven Bereich an. Ein vorhandener Name wird nie ersetzt: Stattdessen erscheint eine Meldung.",
        },
        {
          term: "ZIP (⌘E)",
          desc: "Packt die Auswahl in ein ZIP-Archiv im selben Ordner (ein Eintrag ergibt seinen Namen mit .zip, mehrere ergeben archiv.zip). Ist genau eine .zip-Datei ausgewählt, wird sie in einen neuen Ordner gleichen Namens daneben entpackt. Ein vergebener Name bekommt eine Nummer.",
        },
        {
          term: "Filtern (⌘F)",
          desc: "Tippen Sie /, um den aktiven Bereich beim Tippen nach Namen zu filtern; Escape leert den Filter. ⌘F öffnet die Suche: Sie sucht Namen unterhalb des aktuellen Ordners, mit einfachem Text oder den Platzhaltern * und ?, und springt zum gewählten Treffer.",
        },
        {
          term: "Schnellansicht (Leertaste/F3)",
          desc: "Zeigt den Eintrag unter der Markierung im Vorschaufenster des Programms: Bilder so, wie sie sind, andere Dateien mit ihrem großen Symbol. Leertaste oder Escape schließt es wieder.",
        },
        {
          term: "Eigenschaften (⌥⌘I)",
          desc: "Zeigt Name, Art, Größe (bei einem Ordner seinen gesamten, gezählten Inhalt), Zeiten, Eigentümer, Gruppe und Rechte des Eintrags unter der Markierung. Die Rechte lassen sich als Oktalzahl wie 644 ändern.",
        },
      ],
    },
    {
      title: "Ansichten & Modi",
      intro:
        "Diese Schalter der Werkzeugleiste ändern, wie die Bereiche ihre Ordner zeigen. Erweiterte Ansicht, versteckte Dateien und Vorschau bleiben mit der Aufteilung des Fensters erhalten; Vergleichs- und Folgemodus starten ausgeschaltet.",
      items: [
        {
          term: "Erweiterte Ansicht (Spalten)",
          desc: "Die Schaltfläche „📋“ fügt beiden Bereichen die Spalten Art, Erstellt, Eigentümer und Rechte hinzu.",
        },
        {
          term: "Vergleichs-Modus",
          desc: "Markiert jeden Eintrag gegen den gleichnamigen Eintrag im anderen Bereich: orange, wenn nur diese Seite ihn hat, gelb, wenn die Dateien sich in der Größe unterscheiden oder ihre Zeiten mehr als zwei Sekunden auseinanderliegen, abgeblendet, wenn sie gleich sind.",
        },
        {
          term: "Folgemodus",
          desc: "Solange er eingeschaltet ist, öffnet sich der Ordner unter der Markierung des aktiven Bereichs einen Augenblick später im anderen Bereich. So gehen Sie auf der einen Seite durch einen Baum und sehen auf der anderen den Inhalt jedes Ordners.",
        },
        {
          term: "Vorschau-Bereich (⌘I)",
          desc: "Zeigt rechts im Fenster Name, Art, Größe und Datum des Eintrags unter der Markierung, bei Textdateien ihren Anfang und bei Bildern ein Vorschaubild.",
        },
        {
          term: "Versteckte Dateien (⌘.)",
          desc: "Zeigt oder verbirgt in beiden Bereichen die Einträge, deren Name mit einem Punkt beginnt. Die Augen-Schaltfläche zeigt die Einstellung, die Statusleiste nennt sie ebenfalls.",
        },
        {
          term: "Design & Sprache",
          desc: "Die Design-Schaltfläche wechselt zwischen automatisch (folgt dem hellen oder dunklen Stil des Desktops), hell und dunkel, die Sprach-Schaltfläche zwischen automatisch (folgt der Sprache des Systems), Deutsch und Englisch. Die Menüs Ansicht und Sprache tun dasselbe. Beide Einstellungen bleiben für den nächsten Start erhalten.",
        },
      ],
    },
    {
      title: "Tastenkombinationen",
      groups: [
        {
          title: "Navigation",
          items: [
            { term: "↑ / ↓", desc: "Auswahl bewegen" },
            { term: "⇞ / ⇟", desc: "20 Einträge springen" },
            { term: "Home / End", desc: "An den Anfang / das Ende" },
            { term: "Enter", desc: "Ordner öffnen bzw. Datei starten" },
            { term: "⌫ oder ⌘↑", desc: "Eine Ebene nach oben" },
            { term: "Tab", desc: "Aktiven Bereich wechseln" },
            { term: "Buchstaben", desc: "Type-ahead: zum passenden Eintrag springen" },
            { term: "Esc", desc: "Filter zurücksetzen" },
          ],
        },
        {
          title: "Dateien",
          items: [
            { term: "F2", desc: "Umbenennen" },
            { term: "⌘R", desc: "Mehrfach-Umbenennen" },
            { term: "F5", desc: "Kopieren in den anderen Bereich" },
            { term: "F6", desc: "Verschieben in den anderen Bereich" },
            { term: "F7", desc: "Neuer Ordner" },
            { term: "F8 / Entf / ⌘⌫", desc: "Löschen – mit ⇧ ohne Nachfrage" },
            { term: "⌘D", desc: "Duplizieren" },
            { term: "⌘C / ⌘V", desc: "Zwischenablage: kopieren / einfügen" },
            { term: "⌘E", desc: "ZIP packen bzw. entpacken" },
            { term: "⌘Z", desc: "Letzte Löschung rückgängig" },
            { term: "Leertaste / F3", desc: "Schnellansicht (Quick Look)" },
            { term: "⌥⌘I", desc: "Eigenschaften anzeigen" },
          ],
        },
        {
          title: "Ansicht & Fenster",
          items: [
            { term: "F1", desc: "Tasten-Kurzhilfe in der Statusleiste" },
            { term: "⌘I", desc: "Vorschau-Bereich ein/aus" },
            { term: "⌘.", desc: "Versteckte Dateien ein/aus" },
            { term: "⌘⇧R", desc: "Ordner neu einlesen" },
            { term: "⌘B", desc: "Seitenleiste ein/aus" },
            { term: "⌘F", desc: "Filter / Suche" },
            { term: "⌘K", desc: "Mit Server verbinden" },
            { term: "⌘N", desc: "Neues Fenster" },
            { term: "⌘T / ⌘W", desc: "Tab öffnen / schließen" },
            { term: "⌘1–9", desc: "Tab wechseln" },
            { term: "⌥1–⌥9", desc: "Favorit öffnen" },
          ],
        },
      ],
    },
    {
      title: "Verzeichnisse synchronisieren",
      intro:
        "Die Pfeile der Sync-Zentrale in der Werkzeugleiste vergleichen einen Ordner mit einem anderen und führen die Unterschiede aus. Im Navigationsmodus (↔) öffnet ein Pfeil nur den Ordner des anderen Bereichs auf seiner Seite; im Merge-Modus (⇄) öffnet er den Synchronisationsdialog mit einer Vorschau jeder Änderung, bevor etwas kopiert wird.",
      items: [
        {
          term: "Einweg-Synchronisation",
          desc: "Macht das Ziel der Quelle gleich: kopiert, was dem Ziel fehlt, und aktualisiert Dateien, die sich in der Größe unterscheiden oder in der Quelle mehr als zwei Sekunden neuer sind. Dateien, die nur im Ziel vorhanden sind, werden aufgelistet und nur gelöscht, wenn Sie diese Option ankreuzen; lokal kommen sie in den Papierkorb.",
        },
        {
          term: "Zwei-Wege-Synchronisation",
          desc: "Vergleicht beide Ordner in beide Richtungen: Die neuere Seite jeder Datei gewinnt. Dateien, die auf beiden Seiten innerhalb von zwei Sekunden geändert wurden, und ein Ordner gegenüber einer gleichnamigen Datei sind Konflikte, die Sie einzeln entscheiden (überspringen, links oder rechts). Gelöscht wird dabei nie etwas.",
        },
        {
          term: "S3- und Swift-Ziele",
          desc: "Jede Seite darf ein Ordner eines Objektspeicher-Laufwerks sein (S3 oder OpenStack Swift). Beide Seiten werden dann vollständig über rclone gelistet und als Listen verglichen; auch die Kopien laufen über rclone.",
        },
        {
          term: "Ausschlussregeln",
          desc: "Im Dialog eine Regel pro Zeile: ein Name, ein Pfad oder ein Muster mit * und ? (zum Beispiel node_modules/ oder *.log). Ausgeschlossene Ordner werden gar nicht erst gelesen. Die eigenen Rückgängig-Ordner des Programms bleiben immer außen vor.",
        },
        {
          term: "SHA-256-Inhaltsprüfung",
          desc: "Vergleicht Dateien gleicher Größe und Zeit zusätzlich über ihre SHA-256-Prüfsumme, sodass geänderter Inhalt bei unverändertem Datum auffällt. Jede Datei wird dafür auf beiden Seiten ganz gelesen: sehr langsam bei großen Ordnern und über das Netzwerk.",
        },
        {
          term: "Sync-Profile",
          desc: "Speichern Sie Ordner und Optionen einer Synchronisation unter einem Namen; das Profil steht dann in der Seitenleiste und läuft mit einem Klick, ohne erneute Rückfrage. Laufwerke, auf die ein Profil verweist, werden vorher wieder verbunden und ihr aktueller Ordner wird eingesetzt.",
        },
        {
          term: "Remote-Desktop",
          desc: "Ist das Remote-Desktop-Programm Portavia installiert, listet die Seitenleiste dessen Remote-Desktop-Profile, und ein Klick bittet Portavia, diese Sitzung zu öffnen. Tandemix selbst spricht kein RDP; ohne Portavia erscheint der Abschnitt nicht.",
        },
      ],
    },
    {
      title: "Netzwerkprotokolle",
      intro:
        "⌘K verbindet mit einem Server über seine Adresse, und das „＋“ im Netzwerkabschnitt der Seitenleiste wählt ein Protokoll. Server, die Tandemix selbst verbindet, werden zu Laufwerken: Ordner unterhalb von $XDG_DATA_HOME/Tandemix/Remote/Volumes, die jedes Programm nutzen kann und die beim Beenden ausgehängt werden. Passwörter kommen nur auf Wunsch in den Schlüsselbund.",
      items: [
        {
          term: "smb://",
          desc: "Verbindet eine Windows- oder Samba-Freigabe mit Benutzername und Passwort als Laufwerk, über den SMB-Client von rclone. Die Adresse smb://server/freigabe füllt Server und Freigabe aus.",
        },
        {
          term: "https:// (WebDAV)",
          desc: "Verbindet einen WebDAV-Server über HTTPS (etwa einen Cloud-Speicher oder ein NAS) als Laufwerk, über rclone. Die Adresse darf einen Basispfad auf dem Server enthalten, etwa https://host/remote.php/dav/files/benutzer.",
        },
        {
          term: "sftp:// (SSH)",
          desc: "Verbindet einen Server über SSH als Laufwerk, über sshfs. Beim ersten Mal werden die Fingerabdrücke des Serverschlüssels gezeigt, und Sie entscheiden, ob Sie ihnen vertrauen; Tandemix hält sie in einer eigenen known_hosts-Datei und verweigert einen Server, dessen Schlüssel sich geändert hat.",
        },
        {
          term: "ftps:// und ftpes://",
          desc: "FTP mit Verschlüsselung: ftps:// verschlüsselt ab dem ersten Byte (implizites TLS), ftpes:// schaltet nach dem Verbinden auf Verschlüsselung um (explizites TLS). Beide werden über rclone zu Laufwerken; einfaches FTP gibt es nur auf ausdrücklichen Wunsch, weil es das Passwort unverschlüsselt sendet.",
        },
        {
          term: "S3 und OpenStack Swift",
          desc: "Ein Objektspeicher-Profil (Endpunkt, Region, Zugangsschlüssel, Bucket oder Container, wahlweise ein Ordner darin) erscheint als Laufwerk. Eingehängt wird nichts: Jede Auflistung, Kopie und Löschung dort läuft als kurzer rclone-Aufruf gegen den Speicher.",
        },
        {
          term: "Netzwerk in der Seitenleiste",
          desc: "Listet Ihre gespeicherten Server, Objektspeicher und NFS-Exporte, die per Adresse geöffneten Freigaben und jedes andere eingehängte Netzlaufwerk, jeweils als verbunden oder nicht markiert. Von dort verbinden Sie neu, ändern die Einstellungen, hängen aus oder entfernen einen Eintrag.",
        },
        {
          term: "Löschen auf Netzlaufwerken",
          desc: "Netzwerkorte, Laufwerke und Objektspeicher haben keinen Papierkorb: Löschen ist dort endgültig und lässt sich nicht rückgängig machen. Es läuft als Auftrag mit Fortschritt in der Auftragsleiste und lässt sich abbrechen; was bis dahin gelöscht ist, bleibt gelöscht.",
        },
        {
          term: "Unsichere lokale Protokolle",
          desc: "http://, ftp://, afp:// und nfs:// senden Passwörter oder Daten unverschlüsselt. ⌘K nimmt sie nur für einen Server an, der mit einer IP-Adresse des lokalen Netzes angegeben ist (etwa 192.168.1.20), und nur nach einer Warnung; der Dateisystemdienst des Desktops (GVfs) hängt die Freigabe dann ein, und ein Anmeldedialog fragt nach den Zugangsdaten.",
        },
        {
          term: "rclone im Hintergrund",
          desc: "FTP-, FTPS-, SMB- und WebDAV-Laufwerke bedient das rclone des Systems; es läuft, solange das Laufwerk verbunden ist, und wird beim Aushängen oder Beenden des Programms beendet. Seine Einstellungen erhält es nur über seine Umgebung; Passwörter stehen nie auf einer Befehlszeile.",
        },
      ],
    },
    {
      title: "Anmeldedaten & Schlüsselbund",
      intro:
        "Tandemix bewahrt Passwörter und Geheimnisse nur im Schlüsselbund des Desktops auf (dem Secret Service, hier GNOME Keyring), nie in einer Datei. Der Schlüsselbund fragt nicht je Programm nach, sondern nur nach dem Entsperren. Die folgenden Punkte sagen, was hier in jeder der genannten Lagen geschieht.",
      items: [
        {
          term: "S3-/Swift-Geheimnisse",
          desc: "Der geheime Zugangsschlüssel eines S3-Profils oder das Passwort eines Swift-Profils liegt im Schlüsselbund unter dem Profil, nicht im Profil selbst. Der Objektspeicher-Dialog speichert es, zeigt, ob eines gespeichert ist, und kann es vergessen.",
        },
        {
          term: "Passwortabfrage",
          desc: "Ist der Schlüsselbund gesperrt, fragt der Desktop nach seinem Passwort, sobald Tandemix zum ersten Mal ein Passwort liest oder speichert. Ohne entsperrten Schlüsselbund lässt sich nichts speichern, und das Passwort eines Servers muss bei jeder Verbindung eingegeben werden.",
        },
        {
          term: "Dialog „webdavfs_agent…“",
          desc: "Diese Frage stammt vom WebDAV-Helfer eines anderen Systems und erscheint hier nicht. Eine per Adresse geöffnete WebDAV-Freigabe hängt GVfs ein; es nimmt ein im Schlüsselbund gefundenes Passwort ohne Rückfrage. Nur wenn keines gespeichert ist oder das gespeicherte abgelehnt wird, fragt ein Anmeldedialog.",
        },
        {
          term: "Mountet trotz „Nicht erlauben“",
          desc: "Der Schlüsselbund kennt kein „Nicht erlauben“ je Programm: Jedes Programm Ihrer Sitzung darf einen entsperrten Schlüsselbund lesen. Eine Freigabe, die ohne Rückfrage einhängt, hat ihr Passwort dort gespeichert; entfernen Sie diesen Eintrag, damit wieder gefragt wird.",
        },
        {
          term: "Wieder nachfragen lassen",
          desc: "Löschen Sie das gespeicherte Passwort: Entfernen Sie seinen Eintrag in der Passwortverwaltung des Desktops (etwa Passwörter und Verschlüsselung) oder mit secret-tool. Die nächste Verbindung fragt dann wieder, ebenso der Anmeldedialog einer per Adresse geöffneten Freigabe.",
        },
        {
          term: "Nachfragen abschalten",
          desc: "Die einzige Abfrage ist die Bitte des Schlüsselbunds, ihn zu entsperren. Geben Sie dem Anmelde-Schlüsselbund dasselbe Passwort wie Ihrem Benutzerkonto, dann entsperrt der Desktop ihn bei der Anmeldung, und nichts fragt mehr. Damit nicht mehr nach dem Passwort eines Servers gefragt wird, lassen Sie beim Verbinden das Speichern des Passworts eingeschaltet.",
        },
        {
          term: "NFS",
          desc: "NFS-Exporte brauchen kein Passwort: Der Server vertraut Benutzerkennungen oder, bei den Kerberos-Sicherheitsarten, Kerberos-Tickets. Die Arten ohne Verschlüsselung brauchen Ihre ausdrückliche Zustimmung. Linux hängt NFS nur für root und mit einem NFS-Client im Kernel ein; sonst sagt der NFS-Dialog, warum das Einhängen scheiterte.",
        },
      ],
    },
    {
      title: "Tipps & Problemlösungen",
      items: [
        {
          term: "Langsames Netzlaufwerk?",
          desc: "Bereiche auf Netzwerkorten zeigen einfache Zeichen statt Dateisymbolen, um den Server zu schonen; ⌘⇧R liest den Ordner neu ein. Beim Synchronisieren halten Ausschlussregeln und eine Größengrenze je Datei große oder unnötige Dateien heraus, und die SHA-256-Prüfung sollte aus bleiben.",
        },
        {
          term: "Dauerhafte Ausschlüsse",
          desc: "Eine Datei .tandemixignore im Quellordner enthält Ausschlussregeln, eine pro Zeile, die zusätzlich zu den im Dialog eingegebenen für jede Synchronisation aus diesem Ordner gelten. Regeln, die mit ! beginnen, werden ignoriert.",
        },
        {
          term: "Gelöscht statt Papierkorb?",
          desc: "Netzwerkorte, Laufwerke und Objektspeicher haben keinen Papierkorb, dort ist Löschen endgültig. Lokal lässt sich ein gelöschter Eintrag zehn Minuten lang zurückholen (⌘Z), danach kommt er in den Papierkorb des Desktops, der ihn an seinen alten Ort wiederherstellen kann; ein symbolischer Link kommt selbst in den Papierkorb, sein Ziel bleibt unberührt. Auch temporäre und Systemdateisysteme haben keinen Papierkorb: Das sagt die Rückfrage vor dem Löschen, die Löschung lässt sich dort ebenfalls zehn Minuten lang rückgängig machen, danach ist der Eintrag endgültig gelöscht.",
        },
        {
          term: "Favoriten pflegen",
          desc: "Das „＋“ der Favoriten fügt den Ordner des aktiven Bereichs hinzu. Ein Doppelklick benennt einen Favoriten um, ein Rechtsklick bietet Umbenennen und Entfernen, und Ziehen sortiert sie. ⌥1 bis ⌥9 öffnen die ersten neun.",
        },
        {
          term: "Etwas ging schief?",
          desc: "Jeder Fehler erscheint in einem Dialog mit seinem Grund. Ein hängendes Laufwerk lässt sich in der Seitenleiste aushängen; beim Beenden hängt das Programm alle seine Laufwerke aus. Favoriten, Laufwerksprotokolle und known_hosts liegen in $XDG_DATA_HOME/Tandemix (meist ~/.local/share/Tandemix); aus einem Terminal gestartet, schreibt es weitere Meldungen in dieses Terminal.",
        },
        {
          term: "Tastenkürzel lernen",
          desc: "Schalten Sie die Hilfeleiste mit F1 ein und lassen Sie sie beim Arbeiten offen; jede Schaltfläche zeigt ihre Taste, wenn Sie darauf zeigen. Der Abschnitt Tastenkombinationen listet sie alle.",
        },
      ],
    },
  ],
};
