// The page's central store: state, signals and every operation on it, in one import for the views.
export * from "./storeTypes";
export {
  appStore,
  setAppStore,
  selectionVersion,
  bumpSelectionVersion,
  filterFocusRequest,
  requestFilterFocus,
  mountsVersion,
  notifyMountsChanged,
  pendingDeletes,
  navigationGeneration,
} from "./storeState";
export {
  navigateTo,
  reloadPane,
  reloadBothPanes,
  leavePath,
  goBack,
  canGoUp,
  canonicalPath,
  pushHistory,
  saveTabState,
  type NavigateOptions,
} from "./navigation";
export { setActivePane, selectOnly, toggleSelect, selectRange, applyDeletedPaths } from "./selection";
export {
  sortBy,
  setFilter,
  toggleHidden,
  toggleSidebar,
  togglePreview,
  toggleHelpBar,
  toggleCompareMode,
  toggleFollowMode,
  followCursor,
  compareStatus,
} from "./modes";
export { newTab, closeTab, closeActiveTab, switchTab } from "./tabs";
export { sortEntries, filterEntries } from "./sorting";
export { PendingDeleteTracker, normalizeTrackedPath, isPathOrBelow, type ListingSnapshot } from "./pendingDeletes";
