// The about box: name, tagline, version, author and licence, whose link opens the licence window.
import { Show } from "solid-js";
import { translate } from "../../i18n";
import { DialogFrame } from "../modalViews";
import { aboutState, openLicense } from "./infoState";

/** The program's author and rights holder, as LICENSE names them. */
export const authorText = "The Tandemix authors";

export function AboutDialog() {
  const showLicense = () => {
    aboutState.close();
    openLicense();
  };
  return (
    <Show when={aboutState.open()}>
      <DialogFrame class="about-modal" title={translate("about.title")} onCancel={aboutState.close} takeFocus>
        <p class="about-tagline">{translate("about.tagline")}</p>
        <dl class="about-grid">
          <dt>{translate("about.version")}</dt>
          <dd>{aboutState.version() || "—"}</dd>
          <dt>{translate("about.author")}</dt>
          <dd>{authorText}</dd>
          <dt>{translate("about.license")}</dt>
          <dd>
            <button type="button" class="link-like" onClick={showLicense}>
              {translate("about.licenseName")}
            </button>
          </dd>
        </dl>
        <div class="modal-actions">
          <button type="button" onClick={aboutState.close}>
            {translate("common.close")}
          </button>
        </div>
      </DialogFrame>
    </Show>
  );
}
