// The remote-server dialog over a fake shell: its path and spec rules, its checks, the host-key
// confirmation, the connect sequence and what a failure keeps.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createDialogKit, type DialogKit } from "../dialogTestKit";
import { normalizeRemotePath, remoteSpecFromForm, type RemoteForm } from "./remoteForm";

const form = (fields: Partial<RemoteForm> = {}): RemoteForm => ({
  protocol: "sftp",
  host: "",
  port: "",
  username: "",
  password: "",
  path: "",
  label: "",
  domain: "",
  basePath: "",
  vendor: "other",
  savePassword: true,
  ...fields,
});

describe("normalizeRemotePath", () => {
  const cases: [string, string, string][] = [
    ["smb", "smb://nas/Share/Dir/", "Share/Dir"],
    ["smb", "CIFS://nas/Share", "Share"],
    ["smb", "\\\\nas\\Share\\Dir", "Share/Dir"],
    ["smb", " Share ", "Share"],
    ["smb", "/Share/Dir/", "Share/Dir"],
    ["smb", "///", ""],
    ["smb", "smb://nas", ""],
    ["sftp", " /srv/data/ ", "/srv/data/"],
    ["webdav", "\\\\x", "\\\\x"],
  ];
  it.each(cases)("%s %j is sent as %j", (protocol, path, sent) =>
    expect(normalizeRemotePath(protocol as RemoteForm["protocol"], path)).toBe(sent),
  );
});

describe("remoteSpecFromForm", () => {
  it("trims every field, reads the port as a number and never holds the password", () => {
    const spec = remoteSpecFromForm(
      form({ protocol: "smb", host: " nas ", port: " 445 ", username: " ann ", password: " pw ", path: " \\\\nas\\S ", label: " L ", domain: " W ", basePath: " /b ", vendor: " nextcloud " }),
    );
    expect(spec).toEqual({ protocol: "smb", host: "nas", port: 445, username: "ann", path: "S", label: "L", domain: "W", basePath: "/b", vendor: "nextcloud" });
    expect(Object.keys(spec)).toEqual(["protocol", "host", "port", "username", "path", "label", "domain", "basePath", "vendor"]);
  });

  it("sends an empty port as null", () => expect(remoteSpecFromForm(form({ port: "  " })).port).toBeNull());
});

describe("the dialog", () => {
  let kit: DialogKit;
  let dialog: typeof import("./remoteDialogState");

  beforeEach(async () => {
    kit = await createDialogKit();
    dialog = await import("./remoteDialogState");
    const { RemoteDialog } = await import("./RemoteDialog");
    await kit.render(RemoteDialog);
  });
  afterEach(() => kit.dispose());

  const box = () => document.querySelector<HTMLElement>(".remote-modal");
  const input = (field: string) => box()!.querySelector<HTMLInputElement>(`.remote-${field}`)!;
  const errorLine = () => box()?.querySelector(".remote-error")?.textContent ?? null;
  const buttons = () => [...box()!.querySelectorAll<HTMLButtonElement>(".modal-actions button")];

  async function open(values: Record<string, unknown>): Promise<void> {
    dialog.openRemoteDialog(values);
    await kit.settle();
  }
  async function type(field: string, text: string): Promise<void> {
    input(field).value = text;
    input(field).dispatchEvent(new InputEvent("input", { bubbles: true }));
    await kit.settle();
  }
  const key = (target: Element, name: string) => {
    const event = new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true });
    target.dispatchEvent(event);
    return event;
  };

  // A server that mounts: no drive registered before, the folder it answers.
  function serve(options: { trusted?: boolean; changed?: boolean; mounted?: { path: string; descriptor: string }[] } = {}) {
    kit.shell.on("load_remote_password", () => null);
    kit.shell.on("remote_host_keys", (args) => ({
      host: args.host,
      port: args.port,
      fingerprints: ["ED25519 SHA256:abc", "RSA SHA256:def"],
      trusted: options.trusted ?? true,
      changed: options.changed ?? false,
    }));
    kit.shell.on("remote_trust_host", () => null);
    kit.shell.on("remote_mounts", () => options.mounted ?? []);
    kit.shell.on("unmount_remote", () => null);
    kit.shell.on("mount_remote", () => "/data/Remote/Volumes/h");
    kit.shell.on("save_remote_password", () => null);
    kit.shell.folder("/data/Remote/Volumes/h", ["file.txt"]);
  }

  const sftp = { protocol: "sftp", host: "h", username: "ann", password: "pw" };

  // what the form holds, the error shown
  const checks: [string, Record<string, unknown>, string][] = [
    ["no host", { ...sftp, host: "  " }, "Server, user name and password are required."],
    ["no user", { ...sftp, username: "" }, "Server, user name and password are required."],
    ["no password", { ...sftp, password: "" }, "Server, user name and password are required."],
    ["a port of letters", { ...sftp, port: "ssh" }, "Invalid port."],
    ["a port of six digits", { ...sftp, port: "100000" }, "Invalid port."],
    ["an SMB path of slashes", { ...sftp, protocol: "smb", path: "///" }, "Please enter the name of the share, for example “Data”."],
  ];
  it.each(checks)("stops %s before any call", async (_fact, values, message) => {
    serve();
    await open(values);
    const before = kit.commands().length;
    await kit.press("Connect");
    expect([errorLine(), kit.commands().slice(before)]).toEqual([message, []]);
  });

  it("connects a known SFTP server: host keys at the default port, mounts, keeps password and profile, opens the drive", async () => {
    serve();
    await open({ ...sftp, label: "Files" });
    await kit.press("Connect");
    expect(kit.commands().slice(0, 5)).toEqual(["load_remote_password", "remote_host_keys", "remote_mounts", "mount_remote", "save_remote_password"]);
    expect(kit.shell.callsOf("remote_host_keys")).toEqual([{ host: "h", port: 22 }]);
    const spec = { protocol: "sftp", host: "h", port: null, username: "ann", path: "", label: "Files", domain: "", basePath: "", vendor: "other" };
    expect(kit.shell.callsOf("mount_remote")).toEqual([{ spec, password: "pw", allowInsecure: false }]);
    expect(kit.shell.callsOf("save_remote_password")).toEqual([{ spec, password: "pw" }]);
    expect(box()).toBeNull();
    expect(kit.store.appStore[kit.store.appStore.active].cwd).toBe("/data/Remote/Volumes/h");
    const stored = JSON.parse(localStorage.getItem("tandemix:remote-profiles:v1")!);
    expect(stored).toEqual([expect.objectContaining({ host: "h", username: "ann", label: "Files" })]);
    expect(JSON.stringify(stored)).not.toContain("pw");
  });

  it("shows an unknown key's fingerprints; cancel closes without a change", async () => {
    serve({ trusted: false });
    await open({ ...sftp, port: " 2222 " });
    await kit.press("Connect");
    expect(kit.shell.callsOf("remote_host_keys")).toEqual([{ host: "h", port: 2222 }]);
    expect(box()!.querySelector(".remote-host-key p")!.textContent).toBe("“h” is not known yet. Check the server's fingerprint before continuing:");
    expect([...box()!.querySelectorAll(".fingerprint-list li")].map((li) => li.textContent)).toEqual(["ED25519 SHA256:abc", "RSA SHA256:def"]);
    expect(buttons().map((b) => [b.textContent, b.classList.contains("danger")])).toEqual([["Confirm fingerprint and connect", false], ["Cancel", false]]);
    const before = kit.commands().length;
    await kit.press("Cancel");
    expect([box(), kit.commands().slice(before), localStorage.getItem("tandemix:remote-profiles:v1")]).toEqual([null, [], null]);
  });

  it("trusts the fingerprints shown, then unmounts the same server's drive and mounts it anew", async () => {
    serve({ trusted: false, mounted: [{ path: "/other", descriptor: "sftp://ann@g:22" }, { path: "/old", descriptor: "sftp://ann@h:22" }] });
    await open(sftp);
    await kit.press("Connect");
    const before = kit.commands().length;
    await kit.press("Confirm fingerprint and connect");
    expect(kit.commands().slice(before, before + 4)).toEqual(["remote_trust_host", "remote_mounts", "unmount_remote", "mount_remote"]);
    expect(kit.shell.callsOf("remote_trust_host")).toEqual([{ host: "h", port: 22, fingerprints: ["ED25519 SHA256:abc", "RSA SHA256:def"] }]);
    expect(kit.shell.callsOf("unmount_remote")).toEqual([{ path: "/old" }]);
    expect(box()).toBeNull();
  });

  it("warns of a changed host key with a danger button", async () => {
    serve({ trusted: false, changed: true });
    await open(sftp);
    await kit.press("Connect");
    const warning = box()!.querySelector(".remote-host-key p.warning")!;
    expect(warning.textContent).toBe(
      "The host key of “h” has changed. This may indicate an attack. Only continue if the server's operator confirms the new fingerprint:",
    );
    expect(buttons()[0].classList.contains("danger")).toBe(true);
  });

  // the command that fails, what it answers
  const failures: [string, string, string][] = [
    ["mount_remote", "err.remote.authFailed", "remote_mounts"],
    ["remote_host_keys", "err.remote.keyscan", "remote_host_keys"],
    ["unmount_remote", "err.remote.unmountFailed", "unmount_remote"],
  ];
  it.each(failures)("a refusing %s keeps the fields and the dialog, and saves nothing", async (command, key) => {
    serve({ mounted: [{ path: "/old", descriptor: "sftp://ann@h:22" }] });
    kit.shell.on(command, () => {
      throw key;
    });
    const i18n = await import("../../i18n");
    await open({ ...sftp, label: "Files", path: "/srv" });
    await kit.press("Connect");
    expect(errorLine()).toBe(i18n.errorText(key));
    expect(["host", "username", "password", "path", "label"].map((f) => input(f).value)).toEqual(["h", "ann", "pw", "/srv", "Files"]);
    expect(buttons().every((b) => !b.disabled)).toBe(true);
    expect([kit.shell.callsOf("save_remote_password"), localStorage.getItem("tandemix:remote-profiles:v1")]).toEqual([[], null]);
  });

  it("ignores a failing keychain save after a good connect, and skips it when not asked", async () => {
    serve();
    kit.shell.on("save_remote_password", () => {
      throw "err.remote.keychain";
    });
    await open({ ...sftp, protocol: "ftp" });
    await kit.press("Connect");
    expect(kit.shell.callsOf("mount_remote")[0].allowInsecure).toBe(true);
    expect([box(), kit.shell.callsOf("remote_host_keys")]).toEqual([null, []]);
    expect(localStorage.getItem("tandemix:remote-profiles:v1")).toContain("ftp");

    await open({ ...sftp, host: "k", savePassword: false });
    await kit.press("Connect");
    expect([box(), kit.shell.callsOf("save_remote_password").length]).toEqual([null, 1]);
  });

  it("is inert while busy: Escape, backdrop and cancel do nothing", async () => {
    serve();
    const held = kit.shell.hold("mount_remote");
    await open(sftp);
    await kit.press("Connect");
    await held.reached();
    expect(buttons().map((b) => [b.textContent, b.disabled])).toEqual([["Connecting…", true], ["Load password from the desktop's keyring", true], ["Cancel", true]]);
    expect(input("host").disabled).toBe(true);
    key(box()!, "Escape");
    document.querySelector(".modal-backdrop")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    dialog.closeRemoteDialog();
    await kit.settle();
    expect(box()).not.toBeNull();
    held.releaseAll();
    await kit.settle();
    expect(box()).toBeNull();
  });

  it("closes on Escape and the backdrop when idle, and keeps its keys from the window", async () => {
    serve();
    let reached = 0;
    const count = () => reached++;
    window.addEventListener("keydown", count);
    await open(sftp);
    expect(document.activeElement).toBe(box());
    key(input("host"), "k");
    key(box()!, "Escape");
    await kit.settle();
    window.removeEventListener("keydown", count);
    expect([box(), reached]).toEqual([null, 0]);
    await open(sftp);
    document.querySelector(".modal-backdrop")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await kit.settle();
    expect(box()).toBeNull();
  });

  it("Enter in the password field connects", async () => {
    serve();
    await open(sftp);
    key(input("password"), "Enter");
    await kit.settle();
    expect(kit.shell.callsOf("mount_remote")).toHaveLength(1);
  });

  it("fills the loaded password only into an empty field for the same host and user", async () => {
    kit.shell.on("load_remote_password", () => "stored");
    const held = kit.shell.hold("load_remote_password");
    // the user's change before the answer arrives, the field after it
    const cases: [string, () => Promise<void>, string][] = [
      ["none", async () => {}, "stored"],
      ["typed a password", () => type("password", "mine"), "mine"],
      ["changed the host", () => type("host", "other"), ""],
      ["changed the user", () => type("username", "bob"), ""],
    ];
    const seen: [string, string][] = [];
    for (const [fact, change] of cases) {
      await open({ protocol: "sftp", host: "h", username: "ann" });
      await held.reached();
      await change();
      held.release();
      await kit.settle();
      seen.push([fact, input("password").value]);
    }
    expect(seen).toEqual(cases.map(([fact, , value]) => [fact, value]));
    expect(kit.shell.callsOf("load_remote_password")[0]).toEqual({
      spec: { protocol: "sftp", host: "h", port: null, username: "ann", path: "", label: "", domain: "", basePath: "", vendor: "other" },
    });
  });

  it("opens with the defaults for what it is not given, and SFTP for an unknown protocol", async () => {
    await open({ protocol: "gopher", host: "h", port: 22, vendor: "" });
    const r = dialog.remoteDialogState()!;
    expect([r.protocol, r.host, r.port, r.vendor, r.savePassword, r.basePath, r.domain]).toEqual(["sftp", "h", "", "other", true, "", ""]);
  });

  it("asks the keychain on opening only with host and user", async () => {
    kit.shell.on("load_remote_password", () => "stored");
    await open({ protocol: "smb", host: "nas" });
    expect(kit.shell.callsOf("load_remote_password")).toEqual([]);
  });

  // the keychain's answer (a thrown text rejects), the field and the error after "Load password"
  const loads: [string, Record<string, unknown>, () => unknown, string, string | null][] = [
    ["no host", { username: "ann" }, () => "x", "", "Please enter the server and user name first."],
    ["none stored", { host: "h", username: "ann" }, () => null, "", "No password is stored in the desktop's keyring for this server and user."],
    ["one stored", { host: "h", username: "ann" }, () => "kept", "kept", null],
  ];
  it.each(loads)("Load password: %s", async (_fact, values, answer, field, error) => {
    kit.shell.on("load_remote_password", () => null);
    await open(values);
    kit.shell.on("load_remote_password", answer);
    await kit.press("Load password from the desktop's keyring");
    expect([input("password").value, errorLine()]).toEqual([field, error]);
  });

  it("keeps every field when the protocol changes and shows each protocol's parts", async () => {
    await open({ protocol: "sftp", host: "h", username: "ann", path: "/x", label: "L" });
    const select = box()!.querySelector<HTMLSelectElement>(".remote-protocol")!;
    expect([...select.options].map((o) => o.value)).toEqual(["sftp", "smb", "webdav", "ftpsExplicit", "ftpsImplicit", "ftp"]);
    const parts = () => ({
      vendor: box()!.querySelector(".remote-vendor") !== null,
      domain: box()!.querySelector(".remote-domain") !== null,
      warning: box()!.querySelector("p.warning")?.textContent ?? null,
      port: input("port").closest("label")!.querySelector("span")!.textContent,
    });
    const seen = [];
    for (const protocol of ["smb", "webdav", "ftp"]) {
      select.value = protocol;
      select.dispatchEvent(new Event("change", { bubbles: true }));
      await kit.settle();
      seen.push(parts());
    }
    expect(seen).toEqual([
      { vendor: false, domain: true, warning: null, port: "Port (empty = 445)" },
      { vendor: true, domain: false, warning: null, port: "Port (empty = 443)" },
      { vendor: false, domain: false, warning: "FTP sends the password and all data in the clear. Use it on your own local network only.", port: "Port (empty = 21)" },
    ]);
    expect(["host", "username", "path", "label"].map((f) => input(f).value)).toEqual(["h", "ann", "/x", "L"]);
  });
});
