// The application frame of a window: toolbar, panes grid, bars, the dialog layers and the resize
// grip; it starts the page (see startup.ts) and undoes everything it set up when the page goes.
import { createSignal, getOwner, onCleanup, onMount } from "solid-js";
import { BatchRenameDialog } from "../browse/BatchRenameDialog";
import { FunctionKeyBar } from "../browse/FunctionKeyBar";
import { HelpBar } from "../browse/HelpBar";
import { PropertiesDialog } from "../browse/PropertiesDialog";
import { SearchOverlay } from "../browse/SearchOverlay";
import { StatusBar } from "../browse/StatusBar";
import { ConflictDialog } from "../jobs/ConflictDialog";
import { JobBar } from "../jobs/JobBar";
import { SyncDialog } from "../jobs/SyncDialog";
import { NetworkProtocolChooser } from "../drives/connect/NetworkProtocolChooser";
import { NfsDialog } from "../drives/nfs/NfsDialog";
import { ObjectStorageDialog } from "../drives/objectStorage/ObjectStorageDialog";
import { RemoteDialog } from "../drives/remote/RemoteDialog";
import { FrameLifetime } from "./frameLifetime";
import { sendMenuLanguage } from "./frameEvents";
import { createSyncCentrePlacer } from "./layout";
import { ModalHost } from "./modalDialogs";
import { PanesGrid } from "./PanesGrid";
import { reloadBothPanes } from "./store";
import { runStartup } from "./startup";
import { onThemeChange, themeSetting } from "./theme";
import { Toolbar } from "./Toolbar";
import { AboutDialog } from "./info/AboutDialog";
import { HelpDialog, LicenseDialog } from "./info/InfoWindows";
import { languageSetting, onLanguageChange } from "../i18n";

export { hitTestPane } from "./dropHandling";

export function AppShell() {
  const [theme, setThemeMirror] = createSignal(themeSetting());
  const [language, setLanguageMirror] = createSignal(languageSetting());
  // Kept for the page's life, like the page itself.
  onThemeChange((setting) => setThemeMirror(setting));
  onLanguageChange((setting, resolved) => {
    setLanguageMirror(setting);
    sendMenuLanguage(resolved);
  });

  const lifetime = new FrameLifetime();
  const [refreshing, setRefreshing] = createSignal(false);
  let refreshTimer: ReturnType<typeof setTimeout> | undefined;
  const refreshPanes = () => {
    setRefreshing(true);
    clearTimeout(refreshTimer);
    refreshTimer = setTimeout(() => setRefreshing(false), 350);
    void reloadBothPanes();
  };
  lifetime.keep(() => clearTimeout(refreshTimer));

  let toolbar: HTMLDivElement | undefined;
  let syncCentre: HTMLDivElement | undefined;
  let paneSplitter: HTMLDivElement | undefined;
  const placer = createSyncCentrePlacer(() => ({ toolbar, centre: syncCentre, splitter: paneSplitter }));
  lifetime.keep(placer.cancel);

  const owner = getOwner();
  onMount(() => {
    void runStartup({ lifetime, owner, placeSyncCentre: placer.place }).catch((error) =>
      console.error("start-up failed", error),
    );
  });
  onCleanup(() => lifetime.teardown());

  return (
    <div class="app">
      <Toolbar
        theme={theme}
        language={language}
        refreshing={refreshing}
        onRefresh={refreshPanes}
        toolbarRef={(element) => (toolbar = element)}
        syncCentreRef={(element) => (syncCentre = element)}
      />
      <PanesGrid paneSplitterRef={(element) => (paneSplitter = element)} />
      <JobBar />
      <StatusBar />
      <FunctionKeyBar />
      <HelpBar />
      <ConflictDialog />
      <BatchRenameDialog />
      <SearchOverlay />
      <SyncDialog />
      <RemoteDialog />
      <NfsDialog />
      <NetworkProtocolChooser />
      <ObjectStorageDialog />
      <ModalHost />
      <PropertiesDialog />
      <AboutDialog />
      <HelpDialog />
      <LicenseDialog />
      <div class="resize-grip" aria-hidden="true" />
    </div>
  );
}
