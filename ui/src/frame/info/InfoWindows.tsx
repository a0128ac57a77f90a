// The help window and the licence window, each over its content in the page's language.
import { Show } from "solid-js";
import { helpContent, licenseContent } from "./content";
import { contentLanguage } from "./infoContent";
import { helpState, licenseState } from "./infoState";
import { SectionWindow } from "./SectionWindow";

export function HelpDialog() {
  return (
    <Show when={helpState.open()}>
      <SectionWindow
        content={() => helpContent[contentLanguage()]}
        section={helpState.section}
        select={helpState.select}
        onClose={helpState.close}
      />
    </Show>
  );
}

export function LicenseDialog() {
  return (
    <Show when={licenseState.open()}>
      <SectionWindow
        content={() => licenseContent[contentLanguage()]}
        section={licenseState.section}
        select={licenseState.select}
        onClose={licenseState.close}
      />
    </Show>
  );
}
