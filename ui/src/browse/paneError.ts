// Which listing failures are a refused permission: those get the hint about the folder's permissions.

// Whole numbers only: "os error 13" is a permission failure, "os error 130" is not.
const permissionPattern = /permission denied|operation not permitted|os error (?:1|13)(?![0-9])|\bEACCES\b|\bEPERM\b/i;

/** True when a failure text reads as a refused permission. */
export function isPermissionError(text: string): boolean {
  return permissionPattern.test(text);
}
