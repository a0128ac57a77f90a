// Records of the page's central store and of the folder listing it shows.

/** One listed item, as `list_dir` and `search_in_dir` answer it. */
export interface DirEntry {
  name: string;
  path: string;
  isDir: boolean;
  isSymlink: boolean;
  size: number;
  /** Seconds since the epoch; 0 when unknown. */
  mtime: number;
  /** Lower-cased extension; folders have one too ("app"). */
  ext: string;
  hidden: boolean;
  birthTime: number;
  kind: string;
  owner: string;
  group: string;
  modeStr: string;
}

export interface DirListing {
  entries: DirEntry[];
  skipped: number;
}

export type PaneId = "left" | "right";
export type SortKey = "name" | "size" | "mtime";
export type SortDir = "asc" | "desc";

export interface PaneState {
  cwd: string;
  history: string[];
  historyIndex: number;
  /** The listing, sorted, before the filter. Entries are records: replace the list, never edit an entry in place. */
  entriesRaw: DirEntry[];
  /** The rows shown: `entriesRaw` filtered. */
  entries: DirEntry[];
  cursor: number;
  /** Selected entries by path. Replaced, never mutated in place: the store does not see inside it. */
  selected: Set<string>;
  anchor: number | null;
  isNetwork: boolean;
  loading: boolean;
  error: string | null;
  skipped: number;
  sortKey: SortKey;
  sortDir: SortDir;
  filter: string;
  /** Root of a mounted drive the pane stays inside; absent when none was looked up. */
  navigationRoot?: string | null;
}

export interface TabState {
  cwd: string;
  history: string[];
  historyIndex: number;
  sortKey: SortKey;
  sortDir: SortDir;
  filter: string;
}

export interface FileProgress {
  bytesDone?: number;
  bytesTotal: number;
  elapsedMs: number;
}

export interface JobState {
  id: string;
  kind: "copy" | "move" | "delete";
  done: number;
  total: number;
  filesDone: number;
  current: string;
  transferPercent?: number;
  indeterminate?: boolean;
  fileProgress?: FileProgress;
}

export interface AppState {
  left: PaneState;
  right: PaneState;
  tabs: { left: TabState[]; right: TabState[] };
  activeTab: { left: number; right: number };
  active: PaneId;
  showHidden: boolean;
  sidebarVisible: boolean;
  previewVisible: boolean;
  helpVisible: boolean;
  extendedView: boolean;
  compareMode: boolean;
  followMode: boolean;
  syncMode: "nav" | "merge";
  sidebarWidth: number;
  previewWidth: number;
  paneSplit: number;
  /** The row being renamed in place; `path` names its entry, which a reload may move to another index. */
  editing: { pane: PaneId; idx: number; path: string } | null;
  job: JobState | null;
}

export function freshPane(): PaneState {
  return {
    cwd: "",
    history: [],
    historyIndex: -1,
    entriesRaw: [],
    entries: [],
    cursor: 0,
    selected: new Set(),
    anchor: null,
    isNetwork: false,
    loading: false,
    error: null,
    skipped: 0,
    sortKey: "name",
    sortDir: "asc",
    filter: "",
  };
}

export function freshTab(cwd = ""): TabState {
  return { cwd, history: [], historyIndex: -1, sortKey: "name", sortDir: "asc", filter: "" };
}

export function otherPane(pane: PaneId): PaneId {
  return pane === "left" ? "right" : "left";
}
