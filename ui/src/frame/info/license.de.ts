// Das Lizenzfenster auf Deutsch: die Lizenz des Programms, woraus es gebaut ist und was es aufruft,
// und die Lizenzdateien neben dem Programm. Namen und Lizenzen folgen den Paketen von Debian 12.
import type { LicenseContent } from "./infoContent";

export const licenseDe: LicenseContent = {
  title: "Tandemix – Lizenz",
  navLabel: "Lizenzthemen",
  sections: [
    {
      title: "MIT-Lizenz",
      intro: "Tandemix ist freie Software und steht unter der MIT-Lizenz.",
      items: [
        { term: "Rechteinhaber", desc: "Copyright (c) 2026 The Tandemix authors." },
        {
          term: "Erlaubt",
          desc: "Jeder darf die Software kostenlos benutzen, kopieren, ändern, zusammenführen, veröffentlichen, verbreiten, unterlizenzieren und Kopien verkaufen und anderen dies erlauben.",
        },
        {
          term: "Bedingung",
          desc: "Der Urheberrechtsvermerk und der Lizenztext müssen allen Kopien oder wesentlichen Teilen der Software beiliegen.",
        },
        {
          term: "Keine Gewährleistung",
          desc: "Die Software wird „wie sie ist“ bereitgestellt, ohne jede Gewährleistung; die Autoren und Rechteinhaber haften nicht für Ansprüche, Schäden oder andere Verbindlichkeiten, die aus ihr oder ihrer Benutzung entstehen.",
        },
      ],
      outro: "Der vollständige Wortlaut steht in der Datei LICENSE im Ordner licenses neben dem Programm.",
    },
    {
      title: "Verwendete Module und deren Lizenzen",
      intro:
        "Tandemix ist eine einzige ausführbare Datei. In sie übersetzt sind der eigene Code, die Oberfläche mit SolidJS und zwei reine Header-Bibliotheken; alles andere stammt aus den Paketen von Debian 12, die das Programm einbindet oder aufruft, jedes unter seiner eigenen Lizenz. Kein fremdes Programm wird mit Tandemix ausgeliefert.",
      items: [
        {
          term: "rclone 1.60.1",
          desc: "Das rclone des Systems (MIT) bedient die FTP-, FTPS-, SMB- und WebDAV-Laufwerke und jeden Zugriff auf Objektspeicher. Tandemix startet es als eigenes Programm aus /usr/bin/rclone; es wird mit dem Debian-Paket rclone installiert, nicht mit Tandemix ausgeliefert.",
        },
        {
          term: "GTK 3, GLib und WebKitGTK",
          desc: "Fenster, Menüs und Dialoge stammen von GTK 3.24 (LGPL-2.0-or-later), Ereignisse, Dateien und Einstellungen von GLib 2.74 mit GObject und GIO (LGPL-2.1-or-later), die Webansicht, die die Oberfläche zeigt, von WebKitGTK 2.50 mit JavaScriptCore (LGPL-2.0-or-later und BSD-2-Clause) und libsoup 3.2 (LGPL-2.0-or-later). Alle werden aus den Debian-Paketen eingebunden.",
        },
        {
          term: "Native Bibliotheken",
          desc: "Übersetzt enthalten: nlohmann/json 3.11.2 (MIT) und date 3.0.1 (MIT), beide reine Header-Bibliotheken. Aus den Debian-Paketen eingebunden: libcurl 7.88.1 (curl), libxml2 2.9.14 (MIT), libsodium 1.0.18 (ISC), libzip 1.7.3 (BSD-3-Clause), brotli 1.0.9 (MIT), libsecret 0.20.5 (LGPL-2.1-or-later), GdkPixbuf 2.42.10 (LGPL-2.1-or-later), zlib 1.2.13 (Zlib), die GNU C Library 2.36 (LGPL-2.1-or-later) sowie libstdc++ und libgcc von GCC 12 (GPL-3.0-or-later WITH GCC-exception-3.1).",
        },
        {
          term: "SolidJS",
          desc: "Die Oberfläche ist mit SolidJS 1.9.21 (MIT) gebaut, Copyright (c) 2016-2025 Ryan Carniato, und mit ihr in das Programm übersetzt.",
        },
        {
          term: "Nur aufgerufene Programme",
          desc: "mount, umount und fusermount3, curl, ssh, sftp, ssh-keyscan und ssh-keygen von OpenSSH, sshfs, gio, pkexec und das Terminal des Desktops (x-terminal-emulator) werden als eigene Programme gestartet, wenn eine Funktion sie braucht. Jedes bleibt unter seiner eigenen Lizenz, wie Debian es ausliefert; keines ist Teil von Tandemix.",
        },
      ],
      outro:
        "Die vollständige Liste mit Version, Lizenz und Urheberrechtszeilen jeder Komponente steht in der Datei THIRD-PARTY-NOTICES.txt im Ordner licenses.",
    },
    {
      title: "Lizenztexte im Programmpaket",
      intro:
        "Diese Lizenzen verlangen, dass ihre Texte dem Programm beiliegen. Sie liegen im Ordner licenses neben der Programmdatei:",
      items: [
        { term: "LICENSE", desc: "Die MIT-Lizenz von Tandemix mit ihrer Urheberrechtszeile." },
        {
          term: "THIRD-PARTY-NOTICES.txt",
          desc: "Jede oben genannte Komponente mit ihrer Version, ihrer Lizenz und ihren Urheberrechtszeilen, wie ihre Debian-Copyright-Datei oder ihr npm-Paket sie angibt.",
        },
        {
          term: "LGPL-2.1.txt",
          desc: "Der vollständige Text der GNU Lesser General Public License 2.1, die für GLib, libsecret, GdkPixbuf und die GNU C Library gilt und, als spätere Version der LGPL 2.0, für GTK, WebKitGTK und libsoup.",
        },
        {
          term: "PERMISSIVE-LICENSES.txt",
          desc: "Die vollständigen Texte der Lizenzen MIT, BSD-2-Clause, BSD-3-Clause, ISC und curl der übrigen Komponenten.",
        },
      ],
    },
  ],
};
