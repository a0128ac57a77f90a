// How a file name or path from the native side is shown. A byte of a name that is not UTF-8
// arrives as a lone surrogate (U+DC80–U+DCFF, one per byte); the screen shows U+FFFD in its place.
// Only the shown text changes: the name itself is what identifies the file, so stores, selections,
// comparisons and commands keep it as it came. Never normalise or re-encode it.

// With the u flag a surrogate class matches only surrogates that are not half of a pair.
const loneSurrogate = /[\uD800-\uDFFF]/u;
const loneSurrogates = /[\uD800-\uDFFF]/gu;

/** The text with each lone surrogate shown as U+FFFD; the same string when it has none. */
export function displayName(name: string): string {
  return loneSurrogate.test(name) ? name.replace(loneSurrogates, "\uFFFD") : name;
}
