// The NFS dialog in jsdom over a fake shell: layout, editing, the request it sends, and what
// follows success and failure.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { loadStoreWithFakeShell, type FakeShell, type Store } from "../../frame/storeFakeShell";
import type { NfsRequest } from "./nfsDialogState";

let shell: FakeShell;
let store: Store;
let D: typeof import("./nfsDialogState");
let P: typeof import("../profileStores");
let i18n: typeof import("../../i18n");
let dispose = () => {};

const settle = async () => {
  for (let i = 0; i < 5; i++) await new Promise((r) => setTimeout(r, 0));
};
const modal = () => document.querySelector<HTMLElement>(".modal");
const input = (field: string) => modal()!.querySelector<HTMLInputElement | HTMLSelectElement>(`.nfs-${field}`);
const box = (cls: string) => modal()!.querySelector<HTMLInputElement>(`.${cls} input`);
const connect = () => modal()!.querySelector<HTMLButtonElement>(".nfs-connect")!;
const errorLine = () => modal()?.querySelector(".nfs-error")?.textContent ?? null;

function type(field: string, value: string) {
  const element = input(field)!;
  element.value = value;
  element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
}
function tick(cls: string, on: boolean) {
  const element = box(cls)!;
  if (element.checked !== on) element.click();
}
const sent = () => shell.callsOf("mount_nfs").map((a) => a.spec);
const request = (fields: Partial<NfsRequest> = {}): NfsRequest => ({
  host: "192.168.1.10",
  path: "/export",
  version: "auto",
  security: "auto",
  realm: "",
  transport: "auto",
  noLocks: false,
  label: "",
  allowInsecure: false,
  ...fields,
});

beforeEach(async () => {
  localStorage.clear();
  ({ shell, store } = await loadStoreWithFakeShell());
  i18n = await import("../../i18n");
  i18n.setLanguage("en");
  D = await import("./nfsDialogState");
  P = await import("../profileStores");
  const web = await import("solid-js/web");
  const { NfsDialog } = await import("./NfsDialog");
  document.body.innerHTML = "";
  dispose = web.render(() => web.createComponent(NfsDialog, {}), document.body);
});
afterEach(() => dispose());

describe("layout", () => {
  it("shows the rows in order, the server field focused", async () => {
    D.openNfsDialog({ security: "krb5" });
    await settle();
    shell.on("mount_nfs", () => {
      throw "err.nfs.unreachable";
    });
    type("host", "10.0.0.2");
    type("path", "/e");
    connect().click();
    await settle();
    expect(modal()!.getAttribute("role")).toBe("dialog");
    expect(modal()!.getAttribute("aria-modal")).toBe("true");
    expect(modal()!.getAttribute("aria-label")).toBe("Connect NFS share");
    const rows = [...modal()!.querySelectorAll("h2, .nfs-field > span, p, .nfs-check span, button")].map((e) => e.textContent);
    expect(rows).toEqual([
      "Connect NFS share",
      "Server",
      "Exported path on the server",
      "Protocol version",
      "Security flavour",
      "Kerberos realm (optional)",
      i18n.translate("nfs.realmHint"),
      "Transport",
      "Display name",
      "Disable file locking",
      i18n.translate("nfs.noLocksHint"),
      i18n.translate("nfs.kerberosPlainNote"),
      "Allow unencrypted transfer",
      i18n.translate("nfs.privilegedPortHint"),
      "The server is unreachable.",
      "Connect",
      "Cancel",
    ]);
    expect(document.activeElement).toBe(input("host"));
  });

  it("lists the choices in their order with their texts", async () => {
    D.openNfsDialog();
    await settle();
    const options = (field: string) => [...input(field)!.querySelectorAll("option")].map((o) => [o.value, o.textContent]);
    expect(options("version")).toEqual([
      ["auto", "Negotiate automatically"],
      ["v3", "NFS 3"],
      ["v4", "NFS 4"],
      ["v41", "NFS 4.1"],
      ["v2", "NFS 2 (legacy devices only, 2 GB file limit)"],
    ]);
    expect(options("security")).toEqual([
      ["auto", "Negotiate automatically"],
      ["krb5p", "Kerberos - encrypted (krb5p)"],
      ["krb5i", "Kerberos - authentication and integrity"],
      ["krb5", "Kerberos - authentication"],
      ["sys", "AUTH_SYS - permissions by user ID"],
    ]);
    expect(options("transport")).toEqual([
      ["auto", "Automatic"],
      ["tcp", "TCP"],
      ["udp", "UDP (older Unix servers and NAS devices)"],
    ]);
    expect(input("realm")).toBeNull();
    expect(modal()!.querySelector(".nfs-warning")!.textContent).toBe(i18n.translate("nfs.insecureNote"));
  });

  it("shows placeholders, the label's following the host as typed", async () => {
    D.openNfsDialog();
    await settle();
    expect([input("host"), input("path")].map((e) => (e as HTMLInputElement).placeholder)).toEqual(["192.168.1.10", "/export/daten"]);
    expect((input("label") as HTMLInputElement).placeholder).toBe("nfs-freigabe");
    type("host", " nas ");
    expect((input("label") as HTMLInputElement).placeholder).toBe(" nas ");
    expect(D.nfsDialogState()!.host).toBe(" nas ");
  });

  it("speaks German", async () => {
    i18n.setLanguage("de");
    D.openNfsDialog();
    await settle();
    expect(modal()!.querySelector("h2")!.textContent).toBe("NFS-Freigabe verbinden");
    expect(box("nfs-accept-insecure")!.parentElement!.textContent).toBe("Unverschlüsselte Übertragung zulassen");
  });
});

describe("submitting", () => {
  it("sends host and path trimmed, and refuses a path without a slash", async () => {
    shell.on("mount_nfs", () => "");
    D.openNfsDialog();
    await settle();
    type("host", "  nas ");
    type("path", "export");
    connect().click();
    await settle();
    expect(sent()).toEqual([]);
    expect(errorLine()).toBe("Please enter a server and an exported path starting with “/”.");
    type("path", " /export ");
    type("label", " Daten ");
    connect().click();
    await settle();
    expect(sent()).toEqual([request({ host: "nas", label: "Daten" })]);
  });

  it("hides warning and consent for krb5p and sends the consent given", async () => {
    shell.on("mount_nfs", () => "");
    D.openNfsDialog({ host: "nas", path: "/export" });
    await settle();
    type("security", "krb5p");
    expect(modal()!.querySelector(".nfs-warning")).toBeNull();
    expect(box("nfs-accept-insecure")).toBeNull();
    connect().click();
    await settle();
    expect(sent()).toEqual([request({ host: "nas", security: "krb5p", allowInsecure: true })]);
  });

  it("empties the realm when the flavour leaves Kerberos", async () => {
    D.openNfsDialog();
    await settle();
    type("security", "krb5");
    type("realm", "EXAMPLE.LOCAL");
    type("security", "krb5i");
    expect((input("realm") as HTMLInputElement).value).toBe("EXAMPLE.LOCAL");
    type("security", "sys");
    expect(input("realm")).toBeNull();
    expect(D.nfsDialogState()!.realm).toBe("");
  });

  it("sends a prefilled realm it does not show and keeps the entries on the refusal", async () => {
    shell.on("mount_nfs", () => {
      throw "err.nfs.realmWithoutKerberos";
    });
    D.openNfsDialog({ host: "10.0.0.5", path: "/x", security: "sys", realm: "R.LOCAL", allowInsecure: true });
    await settle();
    expect(input("realm")).toBeNull();
    connect().click();
    await settle();
    expect(sent()).toEqual([request({ host: "10.0.0.5", path: "/x", security: "sys", realm: "R.LOCAL", allowInsecure: true })]);
    expect(errorLine()).toBe("A Kerberos realm only applies to a Kerberos flavour.");
    expect((input("host") as HTMLInputElement).value).toBe("10.0.0.5");
    expect(box("nfs-accept-insecure")!.checked).toBe(true);
  });

  it("submits with Enter in the path field", async () => {
    shell.on("mount_nfs", () => "");
    D.openNfsDialog({ host: "10.0.0.5" });
    await settle();
    type("path", "/x");
    input("path")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    await settle();
    expect(sent()).toHaveLength(1);
  });

  it("disables everything while busy; the backdrop closes only after the failure", async () => {
    let refuse = (_: string) => {};
    shell.on("mount_nfs", () => new Promise((_, reject) => (refuse = reject)));
    D.openNfsDialog({ host: "10.0.0.5", path: "/x", security: "krb5" });
    await settle();
    connect().click();
    await settle();
    const controls = [...modal()!.querySelectorAll("input, select, button")] as (HTMLInputElement | HTMLButtonElement)[];
    expect(controls.length).toBe(11);
    expect(controls.filter((c) => !c.disabled)).toEqual([]);
    expect(connect().textContent).toBe("Connecting ...");
    const backdrop = document.querySelector(".modal-backdrop")!;
    backdrop.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    connect().click();
    expect(modal()).not.toBeNull();
    refuse("err.nfs.generic\u001fmount.nfs: No such device");
    await settle();
    expect(sent()).toHaveLength(1);
    expect(errorLine()).toBe("Mount failed: mount.nfs: No such device");
    modal()!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect(modal()).not.toBeNull();
    backdrop.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect(modal()).toBeNull();
  });
});

describe("after the mount", () => {
  it("saves the profile in place of an older one, tells the sidebar, closes and opens the drive", async () => {
    await P.saveNfsProfile(request({ host: "nas", label: "old" }));
    await P.saveNfsProfile(request({ host: "other" }));
    shell.folder("/m/export", ["file.txt"]);
    shell.on("mount_nfs", () => "/m/export");
    const version = store.mountsVersion();
    D.openNfsDialog({ host: "nas", path: "/export", security: "krb5p" });
    await settle();
    connect().click();
    await settle();
    expect(P.nfsProfiles().map((p) => [p.id, p.label, p.security])).toEqual([
      ["nfs://other/export", "", "auto"],
      ["nfs://nas/export", "", "krb5p"],
    ]);
    expect(store.mountsVersion()).toBe(version + 1);
    expect(modal()).toBeNull();
    expect(store.appStore[store.appStore.active].cwd).toBe("/m/export");
  });

  it("does not navigate for an empty answer", async () => {
    shell.on("mount_nfs", () => "");
    D.openNfsDialog({ host: "nas", path: "/export", security: "krb5p" });
    await settle();
    const listings = shell.callsOf("list_dir").length;
    connect().click();
    await settle();
    expect(modal()).toBeNull();
    expect(P.nfsProfiles()).toHaveLength(1);
    expect(shell.callsOf("list_dir").length).toBe(listings);
  });

  it("opens again without the old error, replacing the open state", async () => {
    D.openNfsDialog({ host: "nas" });
    await settle();
    connect().click();
    await settle();
    expect(errorLine()).not.toBeNull();
    D.openNfsDialog({ path: "/p" });
    await settle();
    expect(errorLine()).toBeNull();
    expect(D.nfsDialogState()).toMatchObject({ host: "", path: "/p", busy: false, error: null });
  });
});
