// The help and licence content of both languages.
import type { Language } from "../../i18n";
import { helpDe } from "./help.de";
import { helpEn } from "./help.en";
import type { HelpContent, LicenseContent } from "./infoContent";
import { licenseDe } from "./license.de";
import { licenseEn } from "./license.en";

export const helpContent: Readonly<Record<Language, HelpContent>> = { de: helpDe, en: helpEn };
export const licenseContent: Readonly<Record<Language, LicenseContent>> = { de: licenseDe, en: licenseEn };
