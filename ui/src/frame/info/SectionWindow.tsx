// The help and licence windows: the content's sections listed on the left, the selected one on
// the right. Texts are kept with the symbols ⌘ ⌥ ⇧ and shown with this system's key names.
import { For, Show } from "solid-js";
import { keyLabel } from "../keys";
import { translate } from "../../i18n";
import type { HelpSection, InfoContent, InfoItem, LicenseSection } from "./infoContent";
import { contentLanguage } from "./infoContent";
import { DialogFrame } from "../modalViews";

type AnySection = HelpSection & Partial<Pick<LicenseSection, "outro">>;

export interface SectionWindowProps {
  content: () => InfoContent<AnySection>;
  section: () => number;
  select: (index: number) => void;
  onClose: () => void;
}

const shown = (text: string) => keyLabel(text, contentLanguage());

function ItemList(props: { items: InfoItem[] }) {
  return (
    <dl class="help-grid">
      <For each={props.items}>
        {(item) => (
          <>
            <dt>{shown(item.term)}</dt>
            <dd>{shown(item.desc)}</dd>
          </>
        )}
      </For>
    </dl>
  );
}

export function SectionWindow(props: SectionWindowProps) {
  // A language switch may leave fewer sections: the last one stands in.
  const index = () => Math.max(0, Math.min(props.section(), props.content().sections.length - 1));
  const section = () => props.content().sections[index()];
  return (
    <DialogFrame class="help-modal" title={props.content().title} onCancel={props.onClose} takeFocus>
      <div class="help-layout">
        <nav class="help-nav" aria-label={props.content().navLabel}>
          <For each={props.content().sections}>
            {(s, i) => (
              <button type="button" classList={{ active: i() === index() }} onClick={() => props.select(i())}>
                {shown(s.title)}
              </button>
            )}
          </For>
        </nav>
        <div class="help-body">
          <section class="help-section">
            <h3>{shown(section().title)}</h3>
            <Show when={section().intro}>{(intro) => <p class="help-intro">{shown(intro())}</p>}</Show>
            <Show when={section().items}>{(items) => <ItemList items={items()} />}</Show>
            <For each={section().groups ?? []}>
              {(group) => (
                <div class="help-group">
                  <h4>{shown(group.title)}</h4>
                  <ItemList items={group.items} />
                </div>
              )}
            </For>
            <Show when={section().outro}>{(outro) => <p class="help-intro">{shown(outro())}</p>}</Show>
          </section>
        </div>
      </div>
      <div class="modal-actions">
        <button type="button" onClick={props.onClose}>
          {translate("common.close")}
        </button>
      </div>
    </DialogFrame>
  );
}
