// The object-storage dialog over a fake shell: the secret's status, Save's checks and steps,
// the Swift fields, Delete, and a late status answer for a profile no longer open.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { createDialogKit, type DialogKit } from "../dialogTestKit";
import type { ObjectStorageProfile } from "../profileStores";

const storeKey = "tandemix:object-storage-profiles:v1";
let kit: DialogKit;
let dialog: typeof import("./objectStorageDialogState");
let secrets: Map<string, string>;

function profile(fields: Partial<ObjectStorageProfile> = {}): ObjectStorageProfile {
  return {
    id: "object-1",
    name: "Photos",
    protocol: "s3",
    endpoint: "http://127.0.0.1:4568",
    region: "us-east-1",
    container: "",
    pathStyle: true,
    accessKey: "AK",
    username: "",
    swiftProject: "",
    swiftUserDomain: "Default",
    swiftProjectDomain: "Default",
    swiftIdentityPath: "/identity/v3",
    swiftAuthVersion: "v3",
    parallelTransfers: 1,
    ...fields,
  };
}

async function setUp(stored: ObjectStorageProfile[] = []): Promise<void> {
  kit = await createDialogKit({ stored: { [storeKey]: stored } });
  secrets = new Map();
  kit.shell.on("has_object_storage_secret", (args) => secrets.has(args.profileId as string));
  kit.shell.on("save_object_storage_secret", (args) => {
    if (args.secret === "bad") throw "err.objectStorage.secret";
    secrets.set(args.profileId as string, args.secret as string);
    return null;
  });
  kit.shell.on("forget_object_storage_secret", (args) => {
    secrets.delete(args.profileId as string);
    return null;
  });
  dialog = await import("./objectStorageDialogState");
  const { ObjectStorageDialog } = await import("./ObjectStorageDialog");
  await kit.render(ObjectStorageDialog);
}

beforeEach(() => setUp());
afterEach(() => kit.dispose());

const box = () => document.querySelector<HTMLElement>(".object-profile-modal");
const field = (name: string) => box()!.querySelector<HTMLInputElement & HTMLSelectElement>(`.object-${name}`);
const status = () => box()!.querySelector(".object-secret-status")!;
const saved = (): ObjectStorageProfile[] => JSON.parse(localStorage.getItem(storeKey) ?? "[]");

async function open(p?: ObjectStorageProfile): Promise<void> {
  dialog.openObjectStorageDialog(p);
  await kit.settle();
}
async function type(name: string, text: string): Promise<void> {
  field(name)!.value = text;
  field(name)!.dispatchEvent(new InputEvent("input", { bubbles: true }));
  await kit.settle();
}
async function choose(name: string, value: string): Promise<void> {
  field(name)!.value = value;
  field(name)!.dispatchEvent(new Event("change", { bubbles: true }));
  await kit.settle();
}

describe("the secret's status", () => {
  it("shows a stored secret (also one the status request copies) and a missing one", async () => {
    secrets.set("object-1", "s");
    await open(profile());
    expect([status().textContent, status().classList.contains("missing"), field("secret")!.placeholder]).toEqual([
      "✓ Stored in the desktop's keyring",
      false,
      "Stored in the keyring (leave empty to keep it)",
    ]);
    await open(profile({ id: "object-2" }));
    expect([status().textContent, status().classList.contains("missing"), field("secret")!.placeholder]).toEqual([
      "No secret is stored in the keyring yet – enter and save it.",
      true,
      "Will be stored in the desktop's keyring",
    ]);
  });

  it("takes a late answer only for the profile it asked about", async () => {
    secrets.set("object-a", "s");
    const held = kit.shell.hold("has_object_storage_secret", (args) => args.profileId === "object-a");
    await open(profile({ id: "object-a" }));
    await open(profile({ id: "object-b", name: "B" }));
    held.releaseAll();
    await kit.settle();
    expect(status().classList.contains("missing")).toBe(true);
    await kit.press("Save");
    expect(kit.boxes().at(-1)!.message).toBe("Please complete all required fields, including the secret.");
  });
});

describe("Save", () => {
  it("refuses a new S3 profile without a secret, then stores the secret and appends the profile", async () => {
    await setUp([profile({ id: "object-0", name: "First" })]);
    await open();
    expect(box()!.querySelector("h2")!.textContent).toBe("Add object storage");
    expect(box()!.querySelector(".object-delete")).toBeNull();
    await type("name", " Fotos ");
    expect(box()!.querySelector("h2")!.textContent).toBe("Object storage profile");
    await type("endpoint", " http://127.0.0.1:4568 ");
    await type("accessKey", "AK");
    await type("container", " bucket ");
    await kit.press("Save");
    expect(kit.boxes().map((b) => b.title)).toEqual(["Object storage profile", "Error"]);
    await kit.press("OK");
    await type("secret", " sec ");
    await kit.press("Save");
    expect(box()).toBeNull();
    const [first, added] = saved();
    expect(first.id).toBe("object-0");
    expect([added.name, added.endpoint, added.container, added.accessKey, added.region]).toEqual(["Fotos", "http://127.0.0.1:4568", "bucket", "AK", "us-east-1"]);
    expect(secrets.get(added.id)).toBe(" sec ");
    expect(localStorage.getItem(storeKey)).not.toContain("sec ");
  });

  // the edited fields, whether Save stores
  const required: [string, Partial<ObjectStorageProfile>, boolean][] = [
    ["a name of blanks", { name: "  " }, false],
    ["no access key", { accessKey: " " }, false],
    ["no region", { region: "" }, false],
    ["a Swift profile without user", { protocol: "swift", username: "", swiftProject: "p" }, false],
    ["a Swift path without its slash", { protocol: "swift", username: "u", swiftProject: "p", swiftIdentityPath: "v3" }, false],
    ["a whole Swift profile", { protocol: "swift", username: "u", swiftProject: "p", accessKey: "" }, true],
  ];
  it.each(required)("with %s: stores %s", async (_fact, fields, stores) => {
    secrets.set("object-1", "s");
    await open(profile(fields));
    await kit.press("Save");
    expect([box() === null, saved().length]).toEqual([stores, stores ? 1 : 0]);
  });

  it("keeps a stored secret when the input stays empty", async () => {
    secrets.set("object-1", "s");
    await open(profile());
    await kit.press("Save");
    expect([kit.shell.callsOf("save_object_storage_secret"), saved().map((p) => p.name)]).toEqual([[], ["Photos"]]);
  });

  it("shows a refused secret's text and keeps the dialog and the store", async () => {
    await open(profile());
    await type("secret", "bad");
    await kit.press("Save");
    expect(kit.boxes().at(-1)).toEqual({ title: "Error", message: "The object-storage secret is invalid.", buttons: ["OK"] });
    await kit.press("OK");
    expect([box() !== null, saved()]).toEqual([true, []]);
  });

  it("switches Swift to v2: its path and no domain fields; the domains and the S3 fields are kept", async () => {
    secrets.set("object-1", "s");
    await open(profile({ swiftUserDomain: "UD", swiftIdentityPath: "/custom" }));
    await choose("protocol", "swift");
    expect([field("accessKey"), field("swiftUserDomain")!.value]).toEqual([null, "UD"]);
    await type("username", "u");
    await type("swiftProject", "p");
    await choose("keystone", "v2");
    expect([field("swiftIdentityPath")!.value, field("swiftUserDomain"), field("swiftProjectDomain")]).toEqual(["/v2.0", null, null]);
    expect(box()!.textContent).toContain("Tenant");
    await choose("parallel", "4");
    await kit.press("Save");
    expect(saved()[0]).toMatchObject({ protocol: "swift", swiftAuthVersion: "v2", swiftIdentityPath: "/v2.0", swiftUserDomain: "UD", accessKey: "AK", parallelTransfers: 4 });
  });

  it("switches Swift to S3 and keeps the Swift fields in the saved profile", async () => {
    secrets.set("object-1", "s");
    await open(profile({ protocol: "swift", username: "u", swiftProject: "p", swiftAuthVersion: "v2", swiftIdentityPath: "/v2.0" }));
    await choose("protocol", "s3");
    expect([field("keystone"), field("accessKey")!.value]).toEqual([null, "AK"]);
    await kit.press("Save");
    expect(saved()[0]).toMatchObject({ protocol: "s3", username: "u", swiftProject: "p", swiftAuthVersion: "v2", swiftIdentityPath: "/v2.0" });
  });

  it("Cancel and the backdrop drop the edits; a press inside keeps the dialog", async () => {
    await setUp([profile()]);
    await open(profile());
    await type("name", "Changed");
    box()!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    expect(box()).not.toBeNull();
    await kit.press("Cancel");
    expect([box(), saved()[0].name]).toEqual([null, "Photos"]);
    await open(profile());
    document.querySelector(".modal-backdrop")!.dispatchEvent(new MouseEvent("mousedown", { bubbles: true }));
    await kit.settle();
    expect(box()).toBeNull();
  });

  it("keeps its keys from the window; Escape drops the edits", async () => {
    await setUp([profile()]);
    const seen: string[] = [];
    const listener = (event: KeyboardEvent) => seen.push(event.key);
    window.addEventListener("keydown", listener);
    try {
      await open(profile());
      await type("name", "Changed");
      for (const key of ["a", "Delete", "Backspace"]) field("name")!.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true }));
      expect([seen, box() !== null]).toEqual([[], true]);
      field("name")!.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true }));
      await kit.settle();
      expect([seen, box(), saved()[0].name]).toEqual([[], null, "Photos"]);
    } finally {
      window.removeEventListener("keydown", listener);
    }
  });
});

describe("Delete", () => {
  it("asks, then removes the secret and the profile; No keeps both", async () => {
    await setUp([profile()]);
    secrets.set("object-1", "s");
    await open(profile());
    await kit.press("Delete");
    expect(kit.boxes().at(-1)).toEqual({
      title: "Remove object storage profile",
      message: "Really remove “Photos” and its secret in the keyring?",
      buttons: ["Delete", "Cancel"],
    });
    // The question's own buttons come first: the topmost box is searched first.
    await kit.press("Cancel");
    expect([box() !== null, saved().length, secrets.size]).toEqual([true, 1, 1]);
    await kit.press("Delete");
    await kit.press("Delete");
    expect([box(), saved(), secrets.size]).toEqual([null, [], 0]);
  });

  it("keeps the profile when forgetting the secret fails", async () => {
    await setUp([profile()]);
    kit.shell.on("forget_object_storage_secret", () => {
      throw "err.objectStorage.keychain";
    });
    await open(profile());
    await kit.press("Delete");
    await kit.press("Delete");
    expect(kit.boxes().at(-1)!.title).toBe("Error");
    expect([box() !== null, saved().length]).toEqual([true, 1]);
  });
});
