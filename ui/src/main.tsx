// Minimal page that proves the command bridge until the application frame lands.
import { render } from "solid-js/web";
import { createSignal } from "solid-js";
import { invoke } from "./frame/shell";
import "./styles.css";

function BridgeCheck() {
  const [version, setVersion] = createSignal("…");
  invoke<string>("app_version").then(setVersion, (e) => setVersion(String(e)));
  return <main class="bridge-check">Tandemix {version()}</main>;
}

render(() => <BridgeCheck />, document.getElementById("root")!);
