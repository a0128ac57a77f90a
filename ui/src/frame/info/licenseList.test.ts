// The licence window against what the program is made of: every library the built program links
// (the build writes them to linked-libraries.txt) and every runtime dependency of the page must be
// named with its licence in both languages, and the licence files must lie next to the program.
import { describe, expect, it } from "vitest";
import { licenseContent } from "./content";

// The page's types do not describe node: the module is named at run time.
const fsModule = "node:fs";
const fs = (await import(/* @vite-ignore */ fsModule)) as {
  readFileSync(path: string, encoding: "utf8"): string;
  existsSync(path: string): boolean;
};
const here = decodeURIComponent(import.meta.url.replace(/^file:\/\//, ""));
const root = here.replace(/\/ui\/src\/.*$/, "");
const environment = (globalThis as { process?: { env?: Record<string, string | undefined> } }).process?.env ?? {};
const build = environment.TANDEMIX_BUILD_DIR ?? `${root}/build`;

// How the licence window names each Debian package the program may link, with its licence.
const debianPackages: Record<string, [name: string, licence: string][]> = {
  "libgtk-3-0": [["GTK", "LGPL-2.0-or-later"]],
  "libglib2.0-0": [["GLib", "LGPL-2.1-or-later"]],
  "libwebkit2gtk-4.1-0": [
    ["WebKitGTK", "LGPL-2.0-or-later"],
    ["WebKitGTK", "BSD-2-Clause"],
  ],
  "libjavascriptcoregtk-4.1-0": [["JavaScriptCore", "LGPL-2.0-or-later"]],
  "libsoup-3.0-0": [["libsoup", "LGPL-2.0-or-later"]],
  "libsecret-1-0": [["libsecret", "LGPL-2.1-or-later"]],
  "libgdk-pixbuf-2.0-0": [["GdkPixbuf", "LGPL-2.1-or-later"]],
  libsodium23: [["libsodium", "ISC"]],
  libzip4: [["libzip", "BSD-3-Clause"]],
  libbrotli1: [["brotli", "MIT"]],
  libcurl4: [["libcurl", "curl"]],
  libxml2: [["libxml2", "MIT"]],
  zlib1g: [["zlib", "Zlib"]],
  libc6: [["GNU C Library", "LGPL-2.1-or-later"]],
  "libstdc++6": [["libstdc++", "GPL-3.0-or-later WITH GCC-exception-3.1"]],
  "libgcc-s1": [["libgcc", "GPL-3.0-or-later WITH GCC-exception-3.1"]],
};
const npmPackages: Record<string, [name: string, licence: string]> = { "solid-js": ["SolidJS", "MIT"] };

const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** True when `name` stands in the text with `licence` in the parentheses that follow it. */
function namedWithLicence(text: string, name: string, licence: string): boolean {
  const pattern = new RegExp(`(?<![\\w/])${escaped(name)}(?!\\w)[^()]*\\(([^)]*)\\)`, "g");
  return [...text.matchAll(pattern)].some((m) => m[1].includes(licence));
}

function missingIn(language: "de" | "en", wanted: [string, string][]): string[] {
  const components = licenseContent[language].sections[1].items.map((item) => item.desc).join("\n");
  return wanted.filter(([name, licence]) => !namedWithLicence(components, name, licence)).map(([n, l]) => `${n} (${l})`);
}

function linkedPackages(): string[] {
  const list = `${build}/linked-libraries.txt`;
  if (!fs.existsSync(list)) throw new Error(`${list} is missing: build the program first (scripts/build)`);
  return fs
    .readFileSync(list, "utf8")
    .split("\n")
    .filter((line) => line !== "")
    .map((line) => line.split("\t")[1]);
}

describe("the licence window", () => {
  it("knows every Debian package the built program links", () => {
    const unknown = [...new Set(linkedPackages())].filter((p) => !(p in debianPackages));
    expect(unknown, "linked, but not named in the licence window (add it to the components and here)").toEqual([]);
  });

  it.each(["de", "en"] as const)("names each linked library with its licence in %s", (language) => {
    const wanted = [...new Set(linkedPackages())].flatMap((p) => debianPackages[p] ?? []);
    expect(wanted.length).toBeGreaterThan(5);
    expect(missingIn(language, wanted)).toEqual([]);
  });

  it.each(["de", "en"] as const)("names each runtime dependency of the page with its licence in %s", (language) => {
    const manifest = JSON.parse(fs.readFileSync(`${root}/ui/package.json`, "utf8")) as { dependencies?: Record<string, string> };
    const dependencies = Object.keys(manifest.dependencies ?? {});
    expect(dependencies.filter((d) => !(d in npmPackages))).toEqual([]);
    expect(missingIn(language, dependencies.map((d) => npmPackages[d]))).toEqual([]);
  });

  it("catches a library that is named without its licence", () => {
    expect(namedWithLicence("libzip 1.7.3 (BSD-3-Clause), zlib (Zlib)", "libzip", "BSD-3-Clause")).toBe(true);
    expect(namedWithLicence("libzip 1.7.3, zlib (Zlib)", "libzip", "BSD-3-Clause")).toBe(false);
    expect(namedWithLicence("WebKitGTK 2.50 (MIT)", "GTK", "MIT")).toBe(false);
  });
});

describe("the licence files next to the built program", () => {
  const files = ["LICENSE", "THIRD-PARTY-NOTICES.txt", "LGPL-2.1.txt", "PERMISSIVE-LICENSES.txt"];

  it.each(files)("%s is there as committed", (name) => {
    expect(fs.existsSync(`${build}/licenses/${name}`)).toBe(true);
    expect(fs.readFileSync(`${build}/licenses/${name}`, "utf8")).toBe(fs.readFileSync(`${root}/licenses/${name}`, "utf8"));
  });

  it("LICENSE is the MIT licence of The Tandemix authors", () => {
    const text = fs.readFileSync(`${root}/licenses/LICENSE`, "utf8");
    expect(text.startsWith("MIT License\n\nCopyright (c) 2026 The Tandemix authors\n\nPermission is hereby granted, free of charge,")).toBe(true);
    expect(text).toContain("The above copyright notice and this permission notice shall be included in all\ncopies or substantial portions of the Software.");
    expect(text).toContain('THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND');
  });

  it("the notices name every component with its licence, and the texts hold each licence named", () => {
    const notices = fs.readFileSync(`${root}/licenses/THIRD-PARTY-NOTICES.txt`, "utf8");
    for (const [name, licence] of [...Object.values(debianPackages).flat(), ...Object.values(npmPackages)]) {
      const entry = notices.split(/^-{78}$/m).find((block) => new RegExp(`^\\n[^\\n]*${escaped(name)}`).test(block));
      expect(entry, name).toBeDefined();
      expect(entry!.match(/Licence: +(.*)/)?.[1], name).toContain(licence);
    }
    const permissive = fs.readFileSync(`${root}/licenses/PERMISSIVE-LICENSES.txt`, "utf8");
    for (const licence of ["MIT", "BSD-2-Clause", "BSD-3-Clause", "ISC", "curl"]) {
      expect(permissive).toMatch(new RegExp(`^${licence} — `, "m"));
    }
    expect(fs.readFileSync(`${root}/licenses/LGPL-2.1.txt`, "utf8")).toMatch(/^\s*GNU LESSER GENERAL PUBLIC LICENSE\s+Version 2\.1, February 1999/);
  });
});
