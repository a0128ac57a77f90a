// The page's texts and language.
export { textTables, translate, errorText } from "./translate";
export type { TextKey, TextParams } from "./translate";
export {
  languageSetting,
  currentLanguage,
  dateLocale,
  setLanguage,
  initLanguage,
  cycleLanguage,
  onLanguageChange,
  languageLabel,
  languageGlyph,
  resolveLanguage,
  languageStorageKey,
} from "./language";
export type { Language, LanguageSetting, LanguageListener } from "./language";
