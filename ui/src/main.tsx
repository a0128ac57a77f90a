// The page's script: stores that read browser storage set themselves up as their modules load,
// then the delegated events, the language, the theme, and the frame rendered into "root".
import { delegateEvents, render } from "solid-js/web";
import { AppShell } from "./frame/AppShell";
import * as store from "./frame/store";
import { initTheme } from "./frame/theme";
import { initLanguage } from "./i18n";
import "./styles.css";

delegateEvents(["click", "mousedown"]);
initLanguage();
initTheme();

// Under WebDriver (test runs only: the program allows automation only with its test switch) the
// whole-program tests read and drive the window's store through this name.
if (navigator.webdriver) Object.defineProperty(window, "__TANDEMIX_STORE__", { value: store });

const root = document.getElementById("root");
if (!root) throw new Error("the page has no element with the id \"root\"");
render(() => <AppShell />, root);
