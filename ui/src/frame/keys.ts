// The one key mapping of this system. Texts and tables write shortcuts with the symbols ⌘ ⌥ ⌃ ⇧;
// here ⌘ is the Ctrl key, ⌥ Alt, ⌃ the Super key (kept apart from ⌘) and ⇧ Shift. The key handler
// reads modifiers through `held`, and every key text shown to the user goes through `keyLabel`.
import { currentLanguage, type Language } from "../i18n/language";

export type Modifier = "⌘" | "⌥" | "⌃" | "⇧";
export type ModifierFlag = "ctrlKey" | "altKey" | "metaKey" | "shiftKey";

/** The keyboard-event flag each modifier symbol stands for. */
export const modifierFlag: Readonly<Record<Modifier, ModifierFlag>> = {
  "⌘": "ctrlKey",
  "⌥": "altKey",
  "⌃": "metaKey",
  "⇧": "shiftKey",
};

/** True when the event has the modifier named by the symbol held. */
export function held(event: Pick<KeyboardEvent, ModifierFlag>, symbol: Modifier): boolean {
  return event[modifierFlag[symbol]];
}

const keyNames: Record<Language, Record<Modifier, string>> = {
  de: { "⌘": "Strg", "⌥": "Alt", "⌃": "Super", "⇧": "Umschalt" },
  en: { "⌘": "Ctrl", "⌥": "Alt", "⌃": "Super", "⇧": "Shift" },
};

// A symbol names a combination when a key follows it; at the end, before a blank or a closing
// parenthesis it names the modifier key alone ("⇧ no prompt").
function standsAlone(next: string | undefined): boolean {
  return next === undefined || next === ")" || /\s/.test(next);
}

/** Writes the modifier symbols of a text as key names: "⌘⇧R" → "Ctrl+Shift+R" ("Strg+Umschalt+R"). */
export function keyLabel(text: string, language: Language = currentLanguage()): string {
  return text.replace(/[⌘⌥⌃⇧]/g, (symbol, offset: number) => {
    const name = keyNames[language][symbol as Modifier];
    return standsAlone(text[offset + 1]) ? name : name + "+";
  });
}
