// The stand-in for a view that has not been built yet: a dimmed box naming it.
import type { JSX } from "solid-js";

export function Unbuilt(props: { name: string; class?: string; children?: JSX.Element; pane?: string }) {
  return (
    <div class={props.class ? `unbuilt ${props.class}` : "unbuilt"} data-component={props.name} data-pane={props.pane}>
      <span class="unbuilt-name">{props.name}</span>
      {props.children}
    </div>
  );
}
