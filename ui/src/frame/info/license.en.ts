// The licence window in English: the program's own licence, what it is built from and runs, and
// the licence files beside the program. Names and licences follow Debian 12's packages.
import type { LicenseContent } from "./infoContent";

export const licenseEn: LicenseContent = {
  title: "Tandemix – Licence",
  navLabel: "Licence topics",
  sections: [
    {
      title: "MIT licence",
      intro: "Tandemix is free software, released under the MIT licence.",
      items: [
        { term: "Rights holder", desc: "Copyright (c) 2026 The Tandemix authors." },
        {
          term: "Permissions",
          desc: "Anyone may use, copy, modify, merge, publish, distribute, sublicense and sell copies of the software, free of charge, and let others do so.",
        },
        {
          term: "Condition",
          desc: "The copyright notice and the licence text must be included in all copies or substantial portions of the software.",
        },
        {
          term: "No warranty",
          desc: "The software is provided “as is”, without warranty of any kind; the authors and copyright holders are not liable for any claim, damages or other liability arising from it or its use.",
        },
      ],
      outro: "The full wording is in the file LICENSE in the folder licenses next to the program.",
    },
    {
      title: "Components used and their licences",
      intro:
        "Tandemix is one executable. Compiled into it are its own code, its interface with SolidJS and two header-only libraries; everything else comes from Debian 12's packages, which the program links or runs, each under its own licence. No outside program ships with Tandemix.",
      items: [
        {
          term: "rclone 1.60.1",
          desc: "The system's rclone (MIT) serves the FTP, FTPS, SMB and WebDAV drives and every object-storage operation. Tandemix starts it as a program of its own from /usr/bin/rclone; it is installed with Debian's rclone package, not shipped with Tandemix.",
        },
        {
          term: "GTK 3, GLib and WebKitGTK",
          desc: "Windows, menus and dialogs come from GTK 3.24 (LGPL-2.0-or-later); events, files and settings from GLib 2.74 with GObject and GIO (LGPL-2.1-or-later); the web view that shows the interface from WebKitGTK 2.50 with JavaScriptCore (LGPL-2.0-or-later and BSD-2-Clause) and libsoup 3.2 (LGPL-2.0-or-later). All are linked from Debian's packages.",
        },
        {
          term: "Native libraries",
          desc: "Compiled in: nlohmann/json 3.11.2 (MIT) and date 3.0.1 (MIT), both header-only. Linked from Debian's packages: libcurl 7.88.1 (curl), libxml2 2.9.14 (MIT), libsodium 1.0.18 (ISC), libzip 1.7.3 (BSD-3-Clause), brotli 1.0.9 (MIT), libsecret 0.20.5 (LGPL-2.1-or-later), GdkPixbuf 2.42.10 (LGPL-2.1-or-later), zlib 1.2.13 (Zlib), the GNU C Library 2.36 (LGPL-2.1-or-later) and GCC 12's libstdc++ and libgcc (GPL-3.0-or-later WITH GCC-exception-3.1).",
        },
        {
          term: "SolidJS",
          desc: "The interface is built with SolidJS 1.9.21 (MIT), Copyright (c) 2016-2025 Ryan Carniato, compiled into the program together with the interface.",
        },
        {
          term: "Programs that are only run",
          desc: "mount, umount and fusermount3, curl, ssh, sftp, ssh-keyscan and ssh-keygen of OpenSSH, sshfs, gio, pkexec and the desktop's terminal (x-terminal-emulator) are started as separate programs when a feature needs them. Each stays under its own licence as Debian ships it; none is part of Tandemix.",
        },
      ],
      outro:
        "The complete list, with each component's version, licence and copyright lines, is in the file THIRD-PARTY-NOTICES.txt in the folder licenses.",
    },
    {
      title: "Licence texts in the app bundle",
      intro:
        "These licences require their texts to go with the program. They lie in the folder licenses next to the program file:",
      items: [
        { term: "LICENSE", desc: "The MIT licence of Tandemix with its copyright line." },
        {
          term: "THIRD-PARTY-NOTICES.txt",
          desc: "Every component named above with its version, its licence and its copyright lines, as its Debian copyright file or its npm package gives them.",
        },
        {
          term: "LGPL-2.1.txt",
          desc: "The full text of the GNU Lesser General Public License 2.1, which covers GLib, libsecret, GdkPixbuf and the GNU C Library and, as a later version of LGPL 2.0, GTK, WebKitGTK and libsoup.",
        },
        {
          term: "PERMISSIVE-LICENSES.txt",
          desc: "The full texts of the MIT, BSD-2-Clause, BSD-3-Clause, ISC and curl licences of the other components.",
        },
      ],
    },
  ],
};
