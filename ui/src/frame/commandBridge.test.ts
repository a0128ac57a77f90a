import { afterEach, describe, expect, it } from "vitest";
import { commandBridge } from "./commandBridge";
import { setShellForTests } from "./shell";

type Call = { name: string; args: Record<string, unknown> | undefined };
let calls: Call[] = [];

function record(answer: (name: string) => Promise<unknown> = (name) => Promise.resolve(`answer:${name}`)) {
  calls = [];
  setShellForTests({
    invoke: (name, args) => {
      calls.push({ name, args });
      return answer(name);
    },
  });
}

afterEach(() => {
  calls = [];
});

const spec = { host: "h", user: "u" };
const profile = { id: "object-1" };
const items = [{ src: "/a", dst: "/b" }];

// wrapper, positional arguments, command name, argument object the native side receives
const table: [keyof typeof commandBridge, unknown[], string, Record<string, unknown>][] = [
  ["listDir", ["/d", true], "list_dir", { path: "/d", showHidden: true }],
  ["openDefault", ["/f"], "open_default", { path: "/f" }],
  ["openPrivacySettings", [], "open_privacy_settings", {}],
  ["homeDir", [], "home_dir", {}],
  ["createDir", ["/n"], "create_dir", { path: "/n" }],
  ["createFile", ["/n.txt"], "create_file", { path: "/n.txt" }],
  ["renamePath", ["/a", "/b"], "rename_path", { oldPath: "/a", newPath: "/b" }],
  ["createSymlink", ["/t", "/l"], "create_symlink", { target: "/t", linkPath: "/l" }],
  ["createFinderAlias", ["/t", "/l"], "create_finder_alias", { target: "/t", linkPath: "/l" }],
  ["moveToTrash", [["/x"]], "move_to_trash", { paths: ["/x"] }],
  ["deletePermanently", [["/x"]], "delete_permanently", { paths: ["/x"] }],
  ["undoKeepMs", [], "undo_keep_ms", {}],
  ["runNetworkDelete", ["job-1", ["/x"], profile, spec], "run_network_delete",
    { jobId: "job-1", paths: ["/x"], objectStorage: profile, remoteStorage: spec }],
  ["stageDeleteForUndo", [["/x"]], "stage_delete_for_undo", { paths: ["/x"] }],
  ["pathsHaveTrash", [["/x"]], "paths_have_trash", { paths: ["/x"] }],
  ["undoStagedDelete", [items], "undo_staged_delete", { items }],
  ["finalizeStagedDelete", [items], "finalize_staged_delete", { items }],
  ["cleanupExpiredUndo", [], "cleanup_expired_undo", {}],
  ["forceDeleteAdmin", [["/x"]], "force_delete_admin", { paths: ["/x"] }],
  ["pathExists", ["/p"], "path_exists", { path: "/p" }],
  ["navigationRoot", ["/p"], "navigation_root", { path: "/p" }],
  ["pathIsNetwork", ["/p"], "path_is_network", { path: "/p" }],
  ["listVolumes", [], "list_volumes", {}],
  ["ejectVolume", ["/Volumes/v"], "eject_volume", { path: "/Volumes/v" }],
  ["listNetworkBookmarks", [], "list_network_bookmarks", {}],
  ["removeNetworkBookmark", ["smb://h/s"], "remove_network_bookmark", { url: "smb://h/s" }],
  ["rememberNetworkVolume", ["/Volumes/s"], "remember_network_volume", { path: "/Volumes/s" }],
  ["mountNetworkUrl", ["smb://h/s"], "mount_network_url", { url: "smb://h/s", allowInsecureLocal: false }],
  ["saveObjectStorageSecret", ["p1", "s3cret"], "save_object_storage_secret", { profileId: "p1", secret: "s3cret" }],
  ["hasObjectStorageSecret", ["p1"], "has_object_storage_secret", { profileId: "p1" }],
  ["forgetObjectStorageSecret", ["p1"], "forget_object_storage_secret", { profileId: "p1" }],
  ["mountObjectStorage", [profile], "mount_object_storage", { profile }],
  ["importPortaviaObjectStorageProfiles", [], "import_portavia_object_storage_profiles", {}],
  ["remoteHostKeys", ["h"], "remote_host_keys", { host: "h", port: null }],
  ["remoteTrustHost", ["h", 2222, ["ED25519 SHA256:k"]], "remote_trust_host",
    { host: "h", port: 2222, fingerprints: ["ED25519 SHA256:k"] }],
  ["saveRemotePassword", [spec, "pw"], "save_remote_password", { spec, password: "pw" }],
  ["loadRemotePassword", [spec], "load_remote_password", { spec }],
  ["mountRemote", [spec, "pw"], "mount_remote", { spec, password: "pw", allowInsecure: false }],
  ["mountNfs", [spec], "mount_nfs", { spec }],
  ["unmountRemote", ["/m"], "unmount_remote", { path: "/m" }],
  ["remoteMounts", [], "remote_mounts", {}],
  ["appVersion", [], "app_version", {}],
  ["restartApplication", [], "restart_application", {}],
  ["setMenuLanguage", ["de"], "set_menu_language", { lang: "de" }],
  ["mountDmg", ["/i.dmg"], "mount_dmg", { path: "/i.dmg" }],
  ["findDmgMount", ["/i.dmg"], "find_dmg_mount", { path: "/i.dmg" }],
  ["detachDmg", ["/Volumes/i"], "detach_dmg", { path: "/Volumes/i" }],
  ["quickLook", ["/f"], "quick_look", { path: "/f" }],
  ["checkConflicts", [items], "check_conflicts", { items }],
  ["runJob", ["job-2", "copy", items], "run_job", { jobId: "job-2", kind: "copy", items }],
  ["cancelJob", ["job-2"], "cancel_job", { jobId: "job-2" }],
  ["syncPreview", ["preview-1", "/s", "/d", true], "sync_preview",
    { previewId: "preview-1", src: "/s", dst: "/d", deleteExtra: true, ignorePatterns: [], verifyChecksums: false, maxFileSize: 0 }],
  ["syncTwoWayPreview", ["preview-2", "/l", "/r", ["*.log"], true, 5], "sync_two_way_preview",
    { previewId: "preview-2", left: "/l", right: "/r", ignorePatterns: ["*.log"], verifyChecksums: true, maxFileSize: 5 }],
  ["watchPath", ["left", "/w"], "watch_path", { paneId: "left", path: "/w" }],
  ["unwatchPane", ["right"], "unwatch_pane", { paneId: "right" }],
  ["searchInDir", ["/r", "q", false], "search_in_dir", { root: "/r", query: "q", showHidden: false, maxResults: 1000 }],
  ["zipCreate", [["/a", "/b"], "/z.zip"], "zip_create", { srcs: ["/a", "/b"], dst: "/z.zip" }],
  ["zipExtract", ["/z.zip", "/out"], "zip_extract", { src: "/z.zip", dstDir: "/out" }],
  ["loadFavorites", [], "load_favorites", {}],
  ["saveFavorites", [["/a"]], "save_favorites", { favs: ["/a"] }],
  ["previewInfo", ["/f"], "preview_info", { path: "/f" }],
  ["readTextPreview", ["/f"], "read_text_preview", { path: "/f", maxBytes: 65536 }],
  ["readImageThumb", ["/f.png"], "read_image_thumb", { path: "/f.png", size: 256 }],
  ["readFileIcon", ["/f"], "read_file_icon", { path: "/f", size: 32 }],
  ["openTerminal", ["/d"], "open_terminal", { path: "/d" }],
  ["openInEditor", ["/f"], "open_in_editor", { path: "/f" }],
  ["listOpenWithApps", ["/f"], "list_open_with_apps", { path: "/f" }],
  ["openWithApp", [["/f"], "/Apps/E.app"], "open_with_app", { paths: ["/f"], appPath: "/Apps/E.app" }],
  ["chooseApplicationDialog", [], "choose_application_dialog", {}],
  ["setDefaultApplicationFor", ["/Apps/E.app", "/f.txt"], "set_default_application_for",
    { appPath: "/Apps/E.app", filePath: "/f.txt" }],
  ["setDockBadge", ["1/3"], "set_dock_badge", { label: "1/3" }],
  ["getProperties", ["/f"], "get_properties", { path: "/f" }],
  ["setPermissions", ["/f", 0o644], "set_permissions", { path: "/f", mode: 0o644 }],
  ["clipboardWriteFiles", [["/f"]], "clipboard_write_files", { paths: ["/f"] }],
  ["clipboardReadFiles", [], "clipboard_read_files", {}],
  ["dragIconPath", [], "drag_icon_path", {}],
  ["resolvePromiseDrop", [7, "keep_both"], "resolve_promise_drop", { id: 7, action: "keep_both" }],
  ["rdpProfiles", [], "rdp_profiles", {}],
  ["rdpConnect", ["rdp-1"], "rdp_connect", { id: "rdp-1" }],
];

describe("commandBridge", () => {
  it("has one wrapper per command of the table and none for the commands the page never calls", () => {
    expect(table).toHaveLength(79);
    expect(Object.keys(commandBridge).sort()).toEqual(table.map((row) => row[0]).sort());
    expect(new Set(table.map((row) => row[2])).size).toBe(79);
    expect(Object.keys(commandBridge)).not.toContain("startPromiseDrag");
    expect(Object.keys(commandBridge)).not.toContain("rdpAvailable");
  });

  it.each(table)("%s sends its arguments under the command's keys", async (wrapper, args, name, sent) => {
    record();
    const fn = commandBridge[wrapper] as (...a: unknown[]) => Promise<unknown>;
    await expect(fn(...args)).resolves.toBe(`answer:${name}`);
    expect(calls).toEqual([{ name, args: sent }]);
  });

  it.each([
    ["leaves an undefined argument out", () => commandBridge.runJob("j", "move", items, undefined, undefined),
      { jobId: "j", kind: "move", items }],
    ["leaves an undefined password out but still sends the default", () => commandBridge.mountRemote(spec, undefined),
      { spec, allowInsecure: false }],
    ["keeps an explicit null port", () => commandBridge.remoteHostKeys("h", null), { host: "h", port: null }],
    ["sends the shown fingerprints with a null port", () => commandBridge.remoteTrustHost("h", null, ["ECDSA SHA256:e"]),
      { host: "h", port: null, fingerprints: ["ECDSA SHA256:e"] }],
    ["keeps false and zero as given", () => commandBridge.syncPreview("p", "/s", "/d", false, [], false, 0),
      { previewId: "p", src: "/s", dst: "/d", deleteExtra: false, ignorePatterns: [], verifyChecksums: false, maxFileSize: 0 }],
    ["sends an explicit opt-in", () => commandBridge.mountNetworkUrl("webdav://h", true),
      { url: "webdav://h", allowInsecureLocal: true }],
    ["keeps a null badge label (clears the badge)", () => commandBridge.setDockBadge(null), { label: null }],
    ["sends a packing's job id", () => commandBridge.zipCreate(["/a"], "/z.zip", "job-3"), { srcs: ["/a"], dst: "/z.zip", jobId: "job-3" }],
    ["sends an unpacking's job id", () => commandBridge.zipExtract("/z.zip", "/out", "job-4"), { src: "/z.zip", dstDir: "/out", jobId: "job-4" }],
  ])("%s", async (_title, run, sent) => {
    record();
    await run();
    expect(calls[0].args).toEqual(sent);
    expect(Object.keys(calls[0].args ?? {})).toEqual(Object.keys(sent));
  });

  it("passes the answer through unchanged", async () => {
    const listing = { entries: [], skipped: 2 };
    setShellForTests({ invoke: () => Promise.resolve(listing) });
    await expect(commandBridge.listDir("/d", false)).resolves.toBe(listing);
  });

  it("turns a transport that throws at once into a rejection", async () => {
    setShellForTests({
      invoke: () => {
        throw new Error("Tandemix shell is not available");
      },
    });
    const answer = commandBridge.watchPath("left", "/d");
    await expect(answer).rejects.toThrow("Tandemix shell is not available");
  });

  it("rejects with the same bare error text", async () => {
    const text = "err.exists\u001f/a/b";
    setShellForTests({ invoke: () => Promise.reject(text) });
    await expect(commandBridge.renamePath("/a", "/b")).rejects.toBe(text);
  });
});
