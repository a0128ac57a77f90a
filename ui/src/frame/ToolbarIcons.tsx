// The toolbar's vector icons, drawn on a 24 × 24 grid and hidden from assistive technology.
import type { JSX } from "solid-js";

function Icon(props: { size: number; children: JSX.Element; class?: string }) {
  return (
    <svg
      class={props.class ?? "tb-svg"}
      width={props.size}
      height={props.size}
      viewBox="0 0 24 24"
      aria-hidden="true"
    >
      {props.children}
    </svg>
  );
}

export function SidebarIcon() {
  return (
    <Icon size={18}>
      <rect x="2" y="3" width="20" height="18" rx="3" fill="#2a6fb8" />
      <rect x="2" y="3" width="9" height="18" rx="3" fill="#5cd0f5" />
      {[6, 9, 12, 15].map((y) => (
        <>
          <rect x="4" y={y} width="1.6" height="1.6" rx="0.3" fill="#0a5a82" />
          <rect x="6.4" y={y} width="3.2" height="1.6" rx="0.3" fill="#0a5a82" />
        </>
      ))}
    </Icon>
  );
}

/** The eye; crossed out while hidden files are hidden. */
export function HiddenFilesIcon(props: { crossed: boolean }) {
  return (
    <Icon size={19}>
      <g fill="none" stroke="currentColor" stroke-width="1.9" stroke-linecap="round" stroke-linejoin="round">
        <path d="M2 12s3.6-6 10-6 10 6 10 6-3.6 6-10 6S2 12 2 12Z" />
        <circle cx="12" cy="12" r="2.5" />
        {props.crossed && <path class="tb-eye-cross" d="M4 4 20 20" />}
      </g>
    </Icon>
  );
}

function Lines(props: { x: number; colour: string }) {
  return (
    <g stroke={props.colour} stroke-width="1.4" stroke-linecap="round">
      <line x1={props.x} y1="7" x2={props.x + 5} y2="7" />
      <line x1={props.x} y1="11" x2={props.x + 5} y2="11" />
      <line x1={props.x} y1="15" x2={props.x + 3} y2="15" />
    </g>
  );
}

export function CompareIcon() {
  return (
    <Icon size={21}>
      <rect x="1" y="2" width="10" height="20" rx="2" fill="#5cd0f5" stroke="#2a6fb8" stroke-width="1.2" />
      <rect x="13" y="2" width="10" height="20" rx="2" fill="#2a6fb8" stroke="#0a5a82" stroke-width="1.2" />
      <Lines x={3.5} colour="#0a5a82" />
      <Lines x={15.5} colour="#cfeefc" />
    </Icon>
  );
}

export function FollowIcon() {
  return (
    <Icon size={21}>
      <rect x="1" y="4" width="8" height="16" rx="1.6" fill="#f5c86a" stroke="#b8862a" stroke-width="1.1" />
      <rect x="15" y="4" width="8" height="16" rx="1.6" fill="#ffe9b0" stroke="#b8862a" stroke-width="1.1" />
      <g fill="none" stroke="#8a5a10" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round">
        <path d="M9.5 12 h4" />
        <path d="M12 9.5 L14.5 12 L12 14.5" />
      </g>
    </Icon>
  );
}

export function DragCopyIcon() {
  return (
    <Icon size={18} class="tb-svg tb-drag-copy">
      <rect x="2" y="2" width="15" height="18" rx="2" fill="#5cd0f5" stroke="#2a6fb8" stroke-width="1.2" />
      <rect x="7" y="6" width="15" height="18" rx="2" fill="#2a6fb8" stroke="#1a4a7a" stroke-width="1.2" />
      <g stroke="#fff" stroke-width="1.4">
        <line x1="10" y1="11" x2="19" y2="11" />
        <line x1="10" y1="15" x2="19" y2="15" />
        <line x1="10" y1="19" x2="16" y2="19" />
      </g>
    </Icon>
  );
}

export function DragMoveIcon() {
  return (
    <Icon size={18} class="tb-svg tb-drag-move">
      <rect x="1" y="5" width="13" height="14" rx="1.6" fill="#5cd0f5" stroke="#2a6fb8" stroke-width="1.2" />
      <path
        d="M14 12 L23 12 M18 7 L23 12 L18 17"
        fill="none"
        stroke="#e87a2a"
        stroke-width="2.6"
        stroke-linecap="round"
        stroke-linejoin="round"
      />
    </Icon>
  );
}
