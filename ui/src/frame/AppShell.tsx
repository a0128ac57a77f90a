// The application frame of a window: toolbar, panes grid, bars, the dialog layers and the resize
// grip; it starts the page (see startup.ts) and undoes everything it set up when the page goes.
import { createSignal, getOwner, onCleanup, onMount, type Component } from "solid-js";
import { frameParts, type FrameParts } from "./frameParts";
import { FrameLifetime } from "./frameLifetime";
import { sendMenuLanguage } from "./frameEvents";
import { createSyncCentrePlacer } from "./layout";
import { ModalHost } from "./modalDialogs";
import { PanesGrid } from "./PanesGrid";
import { reloadBothPanes } from "./store";
import { runStartup } from "./startup";
import { onThemeChange, themeSetting } from "./theme";
import { Toolbar } from "./Toolbar";
import { Unbuilt } from "./Unbuilt";
import { languageSetting, onLanguageChange } from "../i18n";

export { hitTestPane } from "./dropHandling";

type LayerName = Extract<
  keyof FrameParts,
  | "ConflictDialog"
  | "BatchRenameDialog"
  | "SearchOverlay"
  | "SyncDialog"
  | "RemoteDialog"
  | "NfsDialog"
  | "NetworkProtocolChooser"
  | "ObjectStorageDialog"
>;

// A missing layer is absent: nothing can open it.
function Layer(props: { name: LayerName | "PropertiesDialog" | "AboutDialog" | "HelpDialog" | "LicenseDialog" | "JobBar" }) {
  const View = frameParts[props.name] as Component | undefined;
  return View ? <View /> : null;
}

function Bar(props: { name: "StatusBar" | "FunctionKeyBar" | "HelpBar" }) {
  const View = frameParts[props.name];
  return View ? <View /> : <Unbuilt name={props.name} />;
}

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
    void runStartup({ parts: frameParts, lifetime, owner, placeSyncCentre: placer.place }).catch((error) =>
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
      <Layer name="JobBar" />
      <Bar name="StatusBar" />
      <Bar name="FunctionKeyBar" />
      <Bar name="HelpBar" />
      <Layer name="ConflictDialog" />
      <Layer name="BatchRenameDialog" />
      <Layer name="SearchOverlay" />
      <Layer name="SyncDialog" />
      <Layer name="RemoteDialog" />
      <Layer name="NfsDialog" />
      <Layer name="NetworkProtocolChooser" />
      <Layer name="ObjectStorageDialog" />
      <ModalHost />
      <Layer name="PropertiesDialog" />
      <Layer name="AboutDialog" />
      <Layer name="HelpDialog" />
      <Layer name="LicenseDialog" />
      <div class="resize-grip" aria-hidden="true" />
    </div>
  );
}
