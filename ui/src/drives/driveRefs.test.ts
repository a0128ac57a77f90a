import { describe, expect, it } from "vitest";
import {
  networkRefForPath,
  parseRemoteVolumePath,
  pathForNetworkRef,
  pathForRemoteRef,
  rebaseRemoteVolumePath,
  remoteRefForPath,
} from "./driveRefs";

const drive = (path: string, label: string, descriptor: string) => ({ path, homePath: null, label, descriptor });
const drives = [drive("/mnt/h", "h", "sftp://a@h:22"), drive("/mnt/h/inner", "inner", "s3://object-1"), drive("/mnt/h2", "h2", "sftp://a@h:22")];

describe("drive references", () => {
  it.each([
    ["/mnt/h/docs/a", { descriptor: "sftp://a@h:22", relativePath: "docs/a" }],
    ["/mnt/h/", { descriptor: "sftp://a@h:22", relativePath: "" }],
    ["/mnt/h/inner/x", { descriptor: "s3://object-1", relativePath: "x" }],
    ["/mnt/hx/y", null],
  ])("the drive holding %j is %j", (path, ref) => expect(remoteRefForPath(path, drives)).toEqual(ref));

  it("finds a reference's folder on the first drive with its descriptor", () => {
    expect(pathForRemoteRef({ descriptor: "sftp://a@h:22", relativePath: "docs" }, drives)).toBe("/mnt/h/docs");
    expect(pathForRemoteRef({ descriptor: "s3://object-1", relativePath: "" }, drives)).toBe("/mnt/h/inner");
    expect(pathForRemoteRef({ descriptor: "smb://x@y:445", relativePath: "" }, drives)).toBeNull();
  });

  it("finds bookmarks connected or not, but their folders only when connected", () => {
    const bookmarks = [
      { url: "smb://nas/share", mountPath: "/gvfs/share", connected: false },
      { url: "smb://nas/other", mountPath: null, connected: true },
    ];
    const ref = networkRefForPath("/gvfs/share/a/b", bookmarks);
    expect(ref).toEqual({ url: "smb://nas/share", relativePath: "a/b" });
    expect(pathForNetworkRef(ref!, bookmarks)).toBeNull();
    expect(pathForNetworkRef(ref!, [{ ...bookmarks[0], connected: true }])).toBe("/gvfs/share/a/b");
    expect(networkRefForPath("/elsewhere", bookmarks)).toBeNull();
  });
});

describe("the program's drive folder", () => {
  it.each([
    ["/home/u/.local/share/Tandemix/Remote/Volumes/Server/a/b", { label: "Server", rest: "a/b" }],
    ["/Users/u/Library/Application Support/tandemix/remote/VOLUMES/Server", { label: "Server", rest: "" }],
    ["/home/u/.local/share/Tandemix/Remote/Volumes", null],
    ["/home/u/Tandemix/Volumes/Server", null],
  ])("%j reads as %j", (path, parsed) => expect(parseRemoteVolumePath(path)).toEqual(parsed));

  const V = "/d/Tandemix/Remote/Volumes";
  it.each([
    ["the drive of the same label", [drive(`${V}/Server 2`, "Server 2", "x://2"), drive(`${V}/Server`, "Server", "x://1")], `${V}/Server/a`],
    ["the one drive numbered after the name", [drive(`${V}/Server 2`, "Server 2", "x://2"), drive(`${V}/Other`, "Other", "x://3")], `${V}/Server 2/a`],
    ["the name without its number", [drive(`${V}/Server`, "Server", "x://1")], `${V}/Server/a`, "Server 7"],
    ["never a lone unrelated drive", [drive(`${V}/Archive`, "Archive", "x://4")], null],
    ["never one of two numbered drives", [drive(`${V}/Server 2`, "Server 2", "x://2"), drive(`${V}/Server 3`, "Server 3", "x://3")], null],
    ["never a number beyond 50", [drive(`${V}/Server 51`, "Server 51", "x://5")], null],
  ] as [string, ReturnType<typeof drive>[], string | null, string?][])("rebases onto %s", (_fact, mounted, path, label = "Server") => {
    const rebased = rebaseRemoteVolumePath({ label, rest: "a" }, mounted);
    expect(rebased?.path ?? null).toBe(path);
    if (rebased) expect(rebased.ref).toEqual({ descriptor: mounted.find((d) => path!.startsWith(d.path + "/"))!.descriptor, relativePath: "a" });
  });
});
