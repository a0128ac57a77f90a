// Connect to server and the local-address rule, over a fake shell with the frame's openers recorded.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createDialogKit, type DialogKit } from "../dialogTestKit";
import { isLocalNetworkHost } from "./localHost";

describe("isLocalNetworkHost", () => {
  const cases: [string, boolean][] = [
    ["10.1.2.3", true],
    ["127.0.0.1", true],
    ["172.31.255.255", true],
    ["169.254.1.1", true],
    ["192.168.0.9", true],
    ["[fd00::5]", true],
    ["FE80::1", true],
    ["::1", true],
    ["172.32.0.1", false],
    ["172.15.0.1", false],
    ["8.8.8.8", false],
    ["256.1.1.1", false],
    ["10.0.0", false],
    ["nas.local", false],
    ["fec0::1", false],
    ["::ffff:10.0.0.1", false],
    ["2001:db8::1", false],
  ];
  it.each(cases)("%s is %s", (host, local) => expect(isLocalNetworkHost(host)).toBe(local));
});

describe("connectToServer", () => {
  let kit: DialogKit;
  let flow: typeof import("./connectToServer");

  beforeEach(async () => {
    kit = await createDialogKit({ record: ["openRemoteDialog"] });
    flow = await import("./connectToServer");
    await kit.render();
  });
  afterEach(() => kit.dispose());

  // Runs the flow with `text` typed into the prompt (null: Cancel) and waits for what follows.
  // (The flow's promise comes back wrapped: an async function would wait for it.)
  async function connect(text: string | null): Promise<{ done: Promise<void> }> {
    const done = flow.connectToServer();
    await kit.answerPrompt(text);
    return { done };
  }

  it("asks with its title, label, placeholder and button", async () => {
    const done = flow.connectToServer();
    await kit.settle();
    expect(kit.boxes()).toEqual([
      { title: "Connect to server", message: "Server address (SMB or HTTPS WebDAV; e.g. https://server/webdav)", buttons: ["Connect", "Cancel"] },
    ]);
    expect(document.querySelector<HTMLInputElement>(".prompt-input")!.placeholder).toBe("smb://server/share");
    await kit.answerPrompt(null);
    await done;
  });

  it.each([null, "   "])("answered %j does nothing", async (text) => {
    await (await connect(text)).done;
    expect([kit.boxes(), kit.opened, kit.commands()]).toEqual([[], [], []]);
  });

  const routed: [string, Record<string, string>][] = [
    ["sftp://ann@h:2222/srv%20data", { protocol: "sftp", host: "h", port: "2222", path: "/srv data", basePath: "", username: "ann" }],
    ["ssh://h", { protocol: "sftp", host: "h", port: "", path: "", basePath: "", username: "" }],
    ["ftps://h/x", { protocol: "ftpsImplicit", host: "h", port: "", path: "/x", basePath: "", username: "" }],
    ["ftpes://h/x", { protocol: "ftpsExplicit", host: "h", port: "", path: "/x", basePath: "", username: "" }],
    ["cifs://nas/Share", { protocol: "smb", host: "nas", port: "", path: "/Share", basePath: "", username: "" }],
    ["smb://server/share", { protocol: "smb", host: "server", port: "", path: "/share", basePath: "", username: "" }],
    ["sftp://[fd00::5]:22/", { protocol: "sftp", host: "fd00::5", port: "22", path: "/", basePath: "", username: "" }],
    ["https://h:8443/remote/dav/", { protocol: "webdav", host: "h", port: "8443", path: "", basePath: "/remote/dav", username: "" }],
    ["https://eve@h:443/", { protocol: "webdav", host: "h", port: "", path: "", basePath: "", username: "eve" }],
    ["davs://h/dav", { protocol: "webdav", host: "h", port: "", path: "", basePath: "/dav", username: "" }],
  ];
  it.each(routed)("%s opens the server dialog without any call", async (text, prefill) => {
    await (await connect(`  ${text} `)).done;
    expect(kit.opened).toEqual([["openRemoteDialog", prefill]]);
    expect([kit.boxes(), kit.commands()]).toEqual([[], []]);
  });

  const refused: [string, string][] = [
    ["sftp://ann:secret@h/", "Credentials must not be included in the address. Enter them in the sign-in dialog; the desktop's keyring keeps a saved password."],
    ["smb://:pw@nas/share", "Credentials must not be included in the address. Enter them in the sign-in dialog; the desktop's keyring keeps a saved password."],
    ["afp://ann@10.0.0.5/x", "Credentials must not be included in the address. Enter them in the sign-in dialog; the desktop's keyring keeps a saved password."],
    ["webdav://h", "Unsupported address. smb://, https:// (WebDAV), sftp:// and ftps:// are allowed. Insecure protocols require confirmation and a direct local IP address."],
    ["afp://nas.local/x", "Insecure protocols are only allowed for direct private, link-local, or loopback IP addresses on the local network."],
    ["http://8.8.8.8/", "Insecure protocols are only allowed for direct private, link-local, or loopback IP addresses on the local network."],
    ["no address", "Invalid server address."],
    ["sftp:///srv", "Invalid server address."],
  ];
  it.each(refused)("%s is refused before any confirmation or call", async (text, message) => {
    const { done } = await connect(text);
    expect(kit.boxes()).toEqual([{ title: "Connection failed", message, buttons: ["OK", "Close"] }]);
    await kit.press("Close");
    await done;
    expect([kit.opened, kit.commands()]).toEqual([[], []]);
  });

  it("asks before an insecure local address, and Cancel leaves everything as it was", async () => {
    const { done } = await connect("afp://10.0.0.5/x");
    expect(kit.boxes()).toEqual([
      {
        title: "Insecure connection",
        message: "afp://10.0.0.5/x uses an insecure network protocol. Data and credentials could be read or modified in transit. Continue?",
        buttons: ["Connect insecurely", "Cancel"],
      },
    ]);
    expect(document.querySelector(".modal button")!.classList.contains("danger")).toBe(true);
    await kit.press("Cancel");
    await done;
    expect([kit.boxes(), kit.commands()]).toEqual([[], []]);
  });

  // answer of mount_network_url (a thrown text rejects), the calls, the active pane's path, dialogs
  const mounts: [string, () => unknown, string, string[]][] = [
    ["an empty answer refreshes the drives and stays", () => "", "/home/u", []],
    ["a folder opens in the active pane", () => "/mnt/share", "/mnt/share", []],
    ["a failure shows its text", () => { throw "err.mount.timeout"; }, "/home/u", ["Connection failed: The connection did not respond within two minutes."]],
  ];
  it.each(mounts)("after OK: %s", async (_fact, answer, path, dialogs) => {
    kit.shell.folder("/mnt/share", ["a.txt"]);
    kit.shell.on("mount_network_url", answer);
    await kit.store.navigateTo("left", "/home/u");
    const before = kit.store.mountsVersion();
    const { done } = await connect(" http://192.168.1.4:8080/dav ");
    await kit.press("Connect insecurely");
    await done;
    await kit.settle();
    expect(kit.shell.callsOf("mount_network_url")).toEqual([{ url: "http://192.168.1.4:8080/dav", allowInsecureLocal: true }]);
    expect(kit.store.appStore.left.cwd).toBe(path);
    expect(kit.boxes().map((b) => `${b.title}: ${b.message}`)).toEqual(dialogs);
    expect(kit.store.mountsVersion() > before).toBe(dialogs.length === 0);
    expect(flow.connectBusy()).toBe(false);
  });

  it("Ctrl+K opens the prompt, and does nothing while a mount runs or a dialog is open", async () => {
    const { keyHandler } = await import("../../frame/keyHandler");
    const ctrlK = (key: string) => {
      const event = new KeyboardEvent("keydown", { key, ctrlKey: true, bubbles: true, cancelable: true });
      keyHandler(event);
      return event;
    };
    expect(ctrlK("K").defaultPrevented).toBe(true);
    await kit.settle();
    expect(kit.boxes().map((b) => b.title)).toEqual(["Connect to server"]);
    ctrlK("k");
    await kit.settle();
    expect(kit.boxes().map((b) => b.title)).toEqual(["Connect to server"]);

    const held = kit.shell.hold("mount_network_url");
    kit.shell.on("mount_network_url", () => "");
    await kit.answerPrompt("ftp://10.0.0.5/");
    await kit.press("Connect insecurely");
    await held.reached();
    expect(flow.connectBusy()).toBe(true);
    ctrlK("k");
    await kit.settle();
    expect(kit.boxes()).toEqual([]);
    held.releaseAll();
    await kit.settle();
    expect([flow.connectBusy(), kit.shell.callsOf("mount_network_url").length]).toEqual([false, 1]);
  });
});
