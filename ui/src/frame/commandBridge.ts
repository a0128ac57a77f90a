// One asynchronous wrapper per native command the page calls. Parameters are positional in the
// order of the command's arguments; the wrapper builds the argument object (camelCase keys),
// leaves out what the caller left undefined, and returns the shell's promise unchanged: it
// resolves with the command's JSON answer and rejects with the bare error text.
import { invoke } from "./shell";
import type { DirListing } from "./storeTypes";

type Args = Record<string, unknown>;

function call<T>(name: string, args: Args = {}): Promise<T> {
  const sent: Args = {};
  for (const key of Object.keys(args)) {
    if (args[key] !== undefined) sent[key] = args[key];
  }
  try {
    return invoke<T>(name, sent);
  } catch (error) {
    // A shell that is missing throws at once; callers only ever see a rejection.
    return Promise.reject(error);
  }
}

/** The performance mark set when a listing has arrived and been read (the page's share starts there). */
export const listingArrivedMark = "tandemix:listing-arrived";

function markArrival(listing: DirListing): DirListing {
  performance.clearMarks(listingArrivedMark);
  performance.mark(listingArrivedMark);
  return listing;
}

export const commandBridge = {
  // Browsing and paths
  listDir: (path: string, showHidden: boolean) => call<DirListing>("list_dir", { path, showHidden }).then(markArrival),
  homeDir: () => call<string>("home_dir"),
  pathExists: (path: string) => call<boolean>("path_exists", { path }),
  navigationRoot: (path: string) => call<string | null>("navigation_root", { path }),
  pathIsNetwork: (path: string) => call<boolean>("path_is_network", { path }),
  searchInDir: (root: string, query: string, showHidden: boolean, maxResults: number = 1000) =>
    call<DirListing>("search_in_dir", { root, query, showHidden, maxResults }),
  watchPath: (paneId: string, path: string) => call<null>("watch_path", { paneId, path }),
  unwatchPane: (paneId: string) => call<null>("unwatch_pane", { paneId }),

  // Shell
  openDefault: (path: string) => call<null>("open_default", { path }),
  openPrivacySettings: () => call<null>("open_privacy_settings"),
  appVersion: () => call<string>("app_version"),
  restartApplication: () => call<null>("restart_application"),
  setMenuLanguage: (lang: string) => call<null>("set_menu_language", { lang }),
  openTerminal: (path: string) => call<null>("open_terminal", { path }),
  openInEditor: (path: string) => call<null>("open_in_editor", { path }),
  setDockBadge: (label: string | null) => call<null>("set_dock_badge", { label }),

  // Creating, renaming, linking
  createDir: (path: string) => call<null>("create_dir", { path }),
  createFile: (path: string) => call<null>("create_file", { path }),
  renamePath: (oldPath: string, newPath: string) => call<null>("rename_path", { oldPath, newPath }),
  createSymlink: (target: string, linkPath: string) => call<null>("create_symlink", { target, linkPath }),
  createFinderAlias: (target: string, linkPath: string) =>
    call<null>("create_finder_alias", { target, linkPath }),

  // Deleting
  moveToTrash: (paths: string[]) => call<null>("move_to_trash", { paths }),
  deletePermanently: (paths: string[]) => call<null>("delete_permanently", { paths }),
  undoKeepMs: () => call<number>("undo_keep_ms"),
  runNetworkDelete: <T = unknown>(jobId: string, paths: string[], objectStorage?: unknown, remoteStorage?: unknown) =>
    call<T>("run_network_delete", { jobId, paths, objectStorage, remoteStorage }),
  stageDeleteForUndo: <T = unknown>(paths: string[]) => call<T>("stage_delete_for_undo", { paths }),
  pathsHaveTrash: (paths: string[]) => call<boolean>("paths_have_trash", { paths }),
  undoStagedDelete: <T = unknown>(items: unknown) => call<T>("undo_staged_delete", { items }),
  finalizeStagedDelete: <T = unknown>(items: unknown) => call<T>("finalize_staged_delete", { items }),
  cleanupExpiredUndo: <T = unknown>() => call<T>("cleanup_expired_undo"),
  forceDeleteAdmin: <T = unknown>(paths: string[]) => call<T>("force_delete_admin", { paths }),

  // Volumes, disk images, network shares
  listVolumes: <T = unknown>() => call<T>("list_volumes"),
  ejectVolume: (path: string) => call<null>("eject_volume", { path }),
  listNetworkBookmarks: <T = unknown>() => call<T>("list_network_bookmarks"),
  removeNetworkBookmark: (url: string) => call<null>("remove_network_bookmark", { url }),
  rememberNetworkVolume: (path: string) => call<null>("remember_network_volume", { path }),
  mountNetworkUrl: <T = unknown>(url: string, allowInsecureLocal: boolean = false) =>
    call<T>("mount_network_url", { url, allowInsecureLocal }),
  mountNfs: <T = unknown>(spec: unknown) => call<T>("mount_nfs", { spec }),
  mountDmg: <T = unknown>(path: string) => call<T>("mount_dmg", { path }),
  findDmgMount: <T = unknown>(path: string) => call<T>("find_dmg_mount", { path }),
  detachDmg: (path: string) => call<null>("detach_dmg", { path }),

  // Object storage and remote servers
  saveObjectStorageSecret: (profileId: string, secret: string) =>
    call<null>("save_object_storage_secret", { profileId, secret }),
  hasObjectStorageSecret: (profileId: string) => call<boolean>("has_object_storage_secret", { profileId }),
  forgetObjectStorageSecret: (profileId: string) => call<null>("forget_object_storage_secret", { profileId }),
  mountObjectStorage: <T = unknown>(profile: unknown) => call<T>("mount_object_storage", { profile }),
  importPortaviaObjectStorageProfiles: <T = unknown>() => call<T>("import_portavia_object_storage_profiles"),
  remoteHostKeys: <T = unknown>(host: string, port: number | null = null) => call<T>("remote_host_keys", { host, port }),
  // The fingerprints the user was shown: the key is stored only while the server still has exactly these.
  remoteTrustHost: (host: string, port: number | null, fingerprints: string[]) =>
    call<null>("remote_trust_host", { host, port, fingerprints }),
  saveRemotePassword: (spec: unknown, password: string) => call<null>("save_remote_password", { spec, password }),
  loadRemotePassword: (spec: unknown) => call<string | null>("load_remote_password", { spec }),
  mountRemote: <T = unknown>(spec: unknown, password?: string | null, allowInsecure: boolean = false) =>
    call<T>("mount_remote", { spec, password, allowInsecure }),
  unmountRemote: (path: string) => call<null>("unmount_remote", { path }),
  remoteMounts: <T = unknown>() => call<T>("remote_mounts"),
  rdpProfiles: <T = unknown>() => call<T>("rdp_profiles"),
  rdpConnect: (id: string) => call<null>("rdp_connect", { id }),

  // Jobs and folder comparison
  checkConflicts: <T = unknown>(items: unknown) => call<T>("check_conflicts", { items }),
  runJob: <T = unknown>(jobId: string, kind: string, items: unknown, objectStorage?: unknown, remoteStorage?: unknown) =>
    call<T>("run_job", { jobId, kind, items, objectStorage, remoteStorage }),
  cancelJob: (jobId: string) => call<null>("cancel_job", { jobId }),
  syncPreview: <T = unknown>(
    previewId: string,
    src: string,
    dst: string,
    deleteExtra: boolean,
    ignorePatterns: string[] = [],
    verifyChecksums: boolean = false,
    maxFileSize: number = 0,
  ) => call<T>("sync_preview", { previewId, src, dst, deleteExtra, ignorePatterns, verifyChecksums, maxFileSize }),
  syncTwoWayPreview: <T = unknown>(
    previewId: string,
    left: string,
    right: string,
    ignorePatterns: string[] = [],
    verifyChecksums: boolean = false,
    maxFileSize: number = 0,
  ) => call<T>("sync_two_way_preview", { previewId, left, right, ignorePatterns, verifyChecksums, maxFileSize }),

  // ZIP
  zipCreate: <T = unknown>(srcs: string[], dst: string, jobId?: string) => call<T>("zip_create", { srcs, dst, jobId }),
  zipExtract: <T = unknown>(src: string, dstDir: string, jobId?: string) => call<T>("zip_extract", { src, dstDir, jobId }),

  // Favourites, previews, icons
  loadFavorites: <T = unknown>() => call<T>("load_favorites"),
  saveFavorites: (favs: unknown) => call<null>("save_favorites", { favs }),
  quickLook: (path: string) => call<null>("quick_look", { path }),
  previewInfo: <T = unknown>(path: string) => call<T>("preview_info", { path }),
  readTextPreview: <T = unknown>(path: string, maxBytes: number = 65536) => call<T>("read_text_preview", { path, maxBytes }),
  readImageThumb: <T = unknown>(path: string, size: number = 256) => call<T>("read_image_thumb", { path, size }),
  readFileIcon: <T = unknown>(path: string, size: number = 32) => call<T>("read_file_icon", { path, size }),

  // Open with
  listOpenWithApps: <T = unknown>(path: string) => call<T>("list_open_with_apps", { path }),
  openWithApp: (paths: string[], appPath: string) => call<null>("open_with_app", { paths, appPath }),
  chooseApplicationDialog: () => call<string | null>("choose_application_dialog"),
  setDefaultApplicationFor: (appPath: string, filePath: string) =>
    call<null>("set_default_application_for", { appPath, filePath }),

  // Properties
  getProperties: <T = unknown>(path: string) => call<T>("get_properties", { path }),
  setPermissions: (path: string, mode: number) => call<null>("set_permissions", { path, mode }),

  // Clipboard and drag and drop
  clipboardWriteFiles: (paths: string[]) => call<null>("clipboard_write_files", { paths }),
  clipboardReadFiles: () => call<string[]>("clipboard_read_files"),
  dragIconPath: () => call<string>("drag_icon_path"),
  resolvePromiseDrop: (id: number, action: "overwrite" | "cancel" | "keep_both") =>
    call<null>("resolve_promise_drop", { id, action }),
};

export type CommandBridge = typeof commandBridge;
