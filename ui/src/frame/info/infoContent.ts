// The shape of the help and licence windows' content, one record per language, and the language
// the content is shown in.
import { currentLanguage, type Language } from "../../i18n";

export interface InfoItem {
  term: string;
  desc: string;
}

export interface HelpGroup {
  title: string;
  items: InfoItem[];
}

export interface HelpSection {
  title: string;
  intro?: string;
  items?: InfoItem[];
  groups?: HelpGroup[];
}

export interface LicenseSection {
  title: string;
  intro: string;
  items: InfoItem[];
  outro?: string;
}

export interface InfoContent<S> {
  title: string;
  navLabel: string;
  sections: S[];
}

export type HelpContent = InfoContent<HelpSection>;
export type LicenseContent = InfoContent<LicenseSection>;

/** "en" when the page shows English, else "de". */
export function contentLanguage(): Language {
  return currentLanguage() === "en" ? "en" : "de";
}
