// Open state of the about box and the help and licence windows, and the calls that open them.
import { createSignal } from "solid-js";
import { commandBridge } from "../commandBridge";

const [aboutOpen, setAboutOpen] = createSignal(false);
const [aboutVersion, setAboutVersion] = createSignal("");
const [helpOpen, setHelpOpen] = createSignal(false);
const [helpSection, setHelpSection] = createSignal(0);
const [licenseOpen, setLicenseOpen] = createSignal(false);
const [licenseSection, setLicenseSection] = createSignal(0);

export const aboutState = { open: aboutOpen, version: aboutVersion, close: () => setAboutOpen(false) };
export const helpState = { open: helpOpen, section: helpSection, select: setHelpSection, close: () => setHelpOpen(false) };
export const licenseState = {
  open: licenseOpen,
  section: licenseSection,
  select: setLicenseSection,
  close: () => setLicenseOpen(false),
};

/** Reads the installed version anew (empty when it cannot be read) and shows the about box. */
export async function openAbout(): Promise<void> {
  let version = "";
  try {
    const answer = await commandBridge.appVersion();
    if (typeof answer === "string") version = answer;
  } catch {
    // the box shows "—"
  }
  setAboutVersion(version);
  setAboutOpen(true);
}

/** Shows the help window at its first section. */
export function openHelp(): void {
  setHelpSection(0);
  setHelpOpen(true);
}

/** Shows the licence window at its first section. */
export function openLicense(): void {
  setLicenseSection(0);
  setLicenseOpen(true);
}
