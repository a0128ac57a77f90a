// The page's script: stores that read browser storage set themselves up as their modules load,
// then the delegated events, the language, the theme, and the frame rendered into "root".
import { delegateEvents, render } from "solid-js/web";
import { AppShell } from "./frame/AppShell";
import { initTheme } from "./frame/theme";
import { initLanguage } from "./i18n";
import "./wiring";
import "./styles.css";

delegateEvents(["click", "mousedown"]);
initLanguage();
initTheme();

const root = document.getElementById("root");
if (!root) throw new Error("the page has no element with the id \"root\"");
render(() => <AppShell />, root);
