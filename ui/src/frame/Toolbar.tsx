// The window's toolbar: eighteen glyph buttons, a spacer and the sync centre, which the frame
// places over the splitter between the two panes.
import { Show, type Accessor } from "solid-js";
import { undoLastDelete, undoSlot } from "../browse/deleteFlow";
import { dragMode, toggleDragMode } from "../browse/mouseDrag";
import { syncTowards } from "../jobs/syncFlows";
import { commandBridge } from "./commandBridge";
import { openAbout, openHelp, openLicense } from "./info/infoState";
import { appStore, setAppStore, toggleCompareMode, toggleFollowMode, toggleHidden, togglePreview, toggleSidebar } from "./store";
import { cycleTheme, themeGlyph, themeLabel, type ThemeSetting } from "./theme";
import { cycleLanguage, languageGlyph, languageLabel, translate, type LanguageSetting } from "../i18n";
import { CompareIcon, DragCopyIcon, DragMoveIcon, FollowIcon, HiddenFilesIcon, SidebarIcon } from "./ToolbarIcons";

export interface ToolbarProps {
  theme: Accessor<ThemeSetting>;
  language: Accessor<LanguageSetting>;
  refreshing: Accessor<boolean>;
  onRefresh: () => void;
  toolbarRef: (element: HTMLDivElement) => void;
  syncCentreRef: (element: HTMLDivElement) => void;
}

function ignoreFailure(result: unknown): void {
  if (result instanceof Promise) result.catch((error) => console.error(error));
}

function openTerminalHere(): void {
  const folder = appStore[appStore.active].cwd;
  if (folder) commandBridge.openTerminal(folder).catch(() => {});
}

export function Toolbar(props: ToolbarProps) {
  const copyMode = () => dragMode() === "copy";
  const undoPossible = () => undoSlot() != null;
  const syncTitle = (button: "left" | "right" | "mode") =>
    translate(`toolbar.${appStore.syncMode === "merge" ? "syncMerge" : "syncNav"}.${button}`);
  return (
    <div class="toolbar" ref={props.toolbarRef}>
      <button class="tb-glyph" classList={{ active: appStore.sidebarVisible }} title={translate("toolbar.sidebar")} onClick={toggleSidebar}>
        <SidebarIcon />
      </button>
      <button class="tb-glyph" classList={{ active: appStore.previewVisible }} title={translate("toolbar.preview")} onClick={togglePreview}>
        🔍
      </button>
      <button class="tb-glyph" classList={{ flash: props.refreshing() }} title={translate("toolbar.refresh")} onClick={props.onRefresh}>
        <span class="tb-icon">🔄</span>
      </button>
      <button
        class="tb-glyph"
        title={translate("toolbar.undo")}
        disabled={!undoPossible()}
        onClick={() => ignoreFailure(undoLastDelete())}
      >
        ↶
      </button>
      <button
        class="tb-glyph"
        classList={{ active: appStore.showHidden }}
        aria-pressed={appStore.showHidden ? "true" : "false"}
        title={translate(appStore.showHidden ? "toolbar.hiddenHide" : "toolbar.hiddenShow")}
        onClick={() => ignoreFailure(toggleHidden())}
      >
        <HiddenFilesIcon crossed={!appStore.showHidden} />
      </button>
      <button class="tb-glyph" title={translate("toolbar.terminal")} onClick={openTerminalHere}>
        🖥️
      </button>
      <button
        class="tb-glyph"
        classList={{ active: appStore.extendedView }}
        title={translate("toolbar.columns")}
        onClick={() => setAppStore("extendedView", (v) => !v)}
      >
        📋
      </button>
      <button class="tb-glyph" classList={{ active: appStore.compareMode }} title={translate("toolbar.compare")} onClick={toggleCompareMode}>
        <CompareIcon />
      </button>
      <button class="tb-glyph" classList={{ active: appStore.followMode }} title={translate("toolbar.follow")} onClick={toggleFollowMode}>
        <FollowIcon />
      </button>
      <button
        class="tb-glyph"
        classList={{ active: copyMode() }}
        title={translate(copyMode() ? "toolbar.dragCopy" : "toolbar.dragMove")}
        onClick={() => toggleDragMode()}
      >
        <Show when={copyMode()} fallback={<DragMoveIcon />}>
          <DragCopyIcon />
        </Show>
      </button>
      <div class="spacer" />
      <div class="sync-center" ref={props.syncCentreRef}>
        <button class="tb-glyph" title={syncTitle("left")} onClick={() => ignoreFailure(syncTowards("left"))}>
          ←
        </button>
        <button class="tb-glyph" title={syncTitle("right")} onClick={() => ignoreFailure(syncTowards("right"))}>
          →
        </button>
        <button
          class="tb-glyph"
          classList={{ active: appStore.syncMode === "merge" }}
          title={syncTitle("mode")}
          onClick={() => setAppStore("syncMode", (mode) => (mode === "merge" ? "nav" : "merge"))}
        >
          {appStore.syncMode === "merge" ? "⇄" : "↔"}
        </button>
      </div>
      <button class="tb-glyph" title={translate("toolbar.themeTitle", { label: themeLabel(props.theme()) })} onClick={() => cycleTheme()}>
        {themeGlyph(props.theme())}
      </button>
      <button class="tb-glyph" title={translate("toolbar.langTitle", { label: languageLabel(props.language()) })} onClick={() => cycleLanguage()}>
        {languageGlyph(props.language())}
      </button>
      <button class="tb-glyph" title={translate("toolbar.about")} onClick={() => ignoreFailure(openAbout())}>
        ℹ
      </button>
      <button class="tb-glyph" title={translate("toolbar.help")} onClick={() => openHelp()}>
        ?
      </button>
      <button class="tb-glyph" title={translate("toolbar.license")} onClick={() => openLicense()}>
        §
      </button>
    </div>
  );
}
