// The one way a file name (or a path) is shown. Names that are not valid UTF-8 reach the page with
// each undecodable byte as a lone low surrogate (U+DC80–U+DCFF); those are drawn as U+FFFD. The
// stored and sent value is never changed: only what the user sees.

// A low surrogate after a high one is half of a real character (📁 is D83D DCC1) and stays.
const loneByte = /(?<![\uD800-\uDBFF])[\uDC80-\uDCFF]/g;

/** The name as shown: every lone surrogate U+DC80–U+DCFF replaced by U+FFFD. */
export function displayName(name: string): string {
  return name.replace(loneByte, "\uFFFD");
}
