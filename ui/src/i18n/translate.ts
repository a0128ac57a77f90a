// Looking texts up: `translate` for the page's own texts, `errorText` for anything an operation
// failed with (native error texts carry an "err." key and U+001F-separated arguments).
import { keyLabel } from "../frame/keys";
import { de } from "./de";
import { en, type TextKey } from "./en";
import { currentLanguage, type Language } from "./language";

export type { TextKey };
export type TextParams = Record<string, unknown>;

/** Both text tables, German and English, with the same keys in the same order. */
export const textTables: Readonly<Record<Language, Readonly<Record<TextKey, string>>>> = { de, en };

// Own keys only: "toString" and friends are not texts.
function lookup(key: string, language: Language): string | undefined {
  const table: Readonly<Record<string, string>> = textTables[language];
  if (Object.hasOwn(table, key)) return table[key];
  return Object.hasOwn(en, key) ? (en as Record<string, string>)[key] : undefined;
}

function plainText(value: unknown): string {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value); // objects without any conversion to text
  }
}

/**
 * The key's text in the current language (else English, else the key itself), with its key
 * symbols named for this system and every "{name}" filled from `params`. Values are inserted
 * literally, never read as placeholders or replacement patterns.
 */
export function translate(key: string, params?: TextParams): string {
  const language = currentLanguage();
  const found = lookup(key, language);
  const text = found === undefined ? key : keyLabel(found, language);
  if (!params) return text;
  return text.replace(/\{([^{}]*)\}/g, (placeholder, name: string) =>
    Object.hasOwn(params, name) ? plainText(params[name]) : placeholder,
  );
}

function reasonText(reason: unknown): { text: string; final: boolean } {
  if (reason === null || reason === undefined) return { text: String(reason), final: true };
  if (reason instanceof Error) return { text: reason.message, final: false };
  if (typeof reason === "string") return { text: reason, final: false };
  if (typeof reason === "object") {
    try {
      const json = JSON.stringify(reason);
      if (json !== undefined) return { text: json, final: false };
    } catch {
      // circular or otherwise not JSON: the plain conversion below
    }
    return { text: plainText(reason), final: true };
  }
  return { text: plainText(reason), final: false };
}

/**
 * The text to show for a failure. An error text made of a known "err." key and its arguments
 * becomes the translated sentence with {0}, {1} … filled; anything else is shown as it came.
 */
export function errorText(reason: unknown): string {
  const { text, final } = reasonText(reason);
  if (final) return text;
  const [key, ...args] = text.trim().split("\u001f");
  if (!key.startsWith("err.")) return text;
  const template = lookup(key, currentLanguage());
  if (template === undefined) return text;
  return template.replace(/\{(0|[1-9][0-9]*)\}/g, (placeholder, index: string) => {
    const i = Number(index);
    return i < args.length ? args[i] : placeholder;
  });
}
