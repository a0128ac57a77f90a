// The protocol chooser: its heading and options, the address field, and where Next leads.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createDialogKit, type DialogKit } from "../dialogTestKit";

let kit: DialogKit;
let chooser: typeof import("./protocolChooser");

beforeEach(async () => {
  kit = await createDialogKit({ record: ["openRemoteDialog", "openNfsDialog", "openObjectStorageDialog"] });
  chooser = await import("./protocolChooser");
  const { NetworkProtocolChooser } = await import("./NetworkProtocolChooser");
  await kit.render(NetworkProtocolChooser);
});
afterEach(() => kit.dispose());

const box = () => document.querySelector<HTMLElement>(".network-storage-modal");
const select = () => box()!.querySelector("select")!;
const address = () => box()!.querySelector<HTMLInputElement>("input[type=url]");
const heading = () => box()!.querySelector("h2")!.textContent;

async function choose(protocol: string): Promise<void> {
  select().value = protocol;
  select().dispatchEvent(new Event("change", { bubbles: true }));
  await kit.settle();
}

describe("the chooser", () => {
  it("opens on WebDAV with the default address, focused, and seven options in order", async () => {
    chooser.openNetworkProtocolChooser();
    await kit.settle();
    expect(box()!.getAttribute("aria-label")).toBe("Add network drive");
    expect(box()!.classList.contains("modal")).toBe(true);
    expect(heading()).toBe("Add network drive");
    expect([...select().options].map((o) => [o.value, o.textContent])).toEqual([
      ["webdav", "WebDAV"],
      ["smb", "SMB / Samba"],
      ["nfs", "NFS"],
      ["s3", "S3 (object storage)"],
      ["swift", "OpenStack Swift"],
      ["sftp", "SFTP"],
      ["ftps", "FTPS"],
    ]);
    expect(box()!.querySelector("label span")!.textContent).toBe("Protocol");
    expect(address()!.value).toBe("https://");
    expect(document.activeElement).toBe(address());
    expect([...box()!.querySelectorAll(".modal-actions button")].map((b) => b.textContent)).toEqual(["Next", "Cancel"]);
  });

  it("reads the protocol's title for a bookmark's address, then follows the selection", async () => {
    chooser.openNetworkProtocolChooser("https://office/dav");
    await kit.settle();
    expect(heading()).toBe("WebDAV drive");
    await choose("smb");
    expect(heading()).toBe("SMB share");
    expect(address()).toBeNull();
    expect(box()!.querySelector(".network-storage-note")!.textContent).toBe("Next, enter the server and your sign-in details.");
    await choose("nfs");
    expect(box()!.querySelector(".network-storage-note")!.textContent).toBe("Next, enter the server and the exported path.");
  });

  // protocol, typed address (WebDAV only), what opens
  const targets: [string, string | null, [string, unknown]][] = [
    ["webdav", "https://dav.example:8443/remote.php/dav/", ["openRemoteDialog", { protocol: "webdav", host: "dav.example", port: "8443", basePath: "/remote.php/dav" }]],
    ["smb", null, ["openRemoteDialog", { protocol: "smb" }]],
    ["sftp", null, ["openRemoteDialog", { protocol: "sftp" }]],
    ["ftps", null, ["openRemoteDialog", { protocol: "ftpsExplicit" }]],
    ["nfs", null, ["openNfsDialog", undefined]],
    ["s3", null, ["openObjectStorageDialog", expect.objectContaining({ protocol: "s3", region: "us-east-1", id: expect.stringMatching(/^object-\d+-[0-9a-z]+$/) })]],
    ["swift", null, ["openObjectStorageDialog", expect.objectContaining({ protocol: "swift", swiftIdentityPath: "/identity/v3" })]],
  ];
  it.each(targets)("Next with %s closes and opens its dialog", async (protocol, typed, target) => {
    chooser.openNetworkProtocolChooser();
    await kit.settle();
    await choose(protocol);
    if (typed !== null) {
      address()!.value = typed;
      address()!.dispatchEvent(new InputEvent("input", { bubbles: true }));
    }
    await kit.press("Next");
    expect(box()).toBeNull();
    expect(kit.opened).toEqual([target]);
  });

  it("takes Enter in the address as Next", async () => {
    chooser.openNetworkProtocolChooser("https://h/dav");
    await kit.settle();
    address()!.dispatchEvent(new KeyboardEvent("keydown", { key: "Enter", bubbles: true }));
    await kit.settle();
    expect([box(), kit.opened]).toEqual([null, [["openRemoteDialog", { protocol: "webdav", host: "h", port: "", basePath: "/dav" }]]]);
  });

  it("closes on Cancel and on a press outside, not on one inside", async () => {
    chooser.openNetworkProtocolChooser();
    await kit.settle();
    box()!.querySelector("p")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    box()!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await kit.settle();
    expect(box()).not.toBeNull();
    document.querySelector(".modal-backdrop")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await kit.settle();
    expect(box()).toBeNull();
    chooser.openNetworkProtocolChooser();
    await kit.settle();
    await kit.press("Cancel");
    expect([box(), kit.opened]).toEqual([null, []]);
  });

  it("keeps its keys from the window and closes on Escape", async () => {
    const seen: string[] = [];
    const listener = (event: KeyboardEvent) => seen.push(event.key);
    window.addEventListener("keydown", listener);
    try {
      chooser.openNetworkProtocolChooser();
      await kit.settle();
      for (const key of ["a", "Delete", "F5"]) address()!.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
      expect([seen, box() !== null]).toEqual([[], true]);
      select().dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
      await kit.settle();
      expect([seen, box(), kit.opened]).toEqual([[], null, []]);
    } finally {
      window.removeEventListener("keydown", listener);
    }
  });
});
