#pragma once
// Turning bytes from outside (program output, file names) into text, and file-system bytes into
// a text form that gives the same bytes back.
//
// The text form of bytes (what the page holds for a file name or path): each well-formed UTF-8
// sequence stands for itself; each byte b that is not part of one becomes the lone low surrogate
// U+DC00 + b (b is 0x80..0xFF, so U+DC80..U+DCFF), held natively in its 3-byte generalized
// UTF-8 form ED B2 80..ED B3 BF, in JSON text as the escape "\udcXX" and in JavaScript as the
// lone surrogate itself. No well-formed UTF-8 holds such a surrogate, so the form is one-to-one:
// the bytes ED B2 80 of a real name are ill-formed and become three surrogates, never one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tandemix {

// The bytes as UTF-8; each ill-formed sequence (its maximal valid prefix, or one stray byte)
// becomes U+FFFD. Overlong forms, surrogates and values above U+10FFFF count as ill-formed.
std::string lossy_utf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

// Length of the well-formed UTF-8 sequence that starts `bytes` (not empty), or 0 when the first
// byte starts none.
std::size_t utf8_sequence_length(std::string_view bytes);

// Appends the code point (at most U+10FFFF) in UTF-8; a surrogate in its generalized 3-byte form.
void append_utf8(std::string& out, std::uint32_t code_point);

// The text form of the bytes (see above). Never fails; ASCII and valid UTF-8 come back unchanged.
std::string bytes_to_text(std::string_view bytes);

// The bytes a text form stands for; none for a text that `bytes_to_text` never gives (a
// surrogate outside U+DC80..U+DCFF, stray bytes, or surrogates that stand for bytes which
// together would be well-formed UTF-8), so every byte string has exactly one text.
std::optional<std::string> text_to_bytes(std::string_view text);

// The text without white space at either end: the Unicode White_Space characters (ASCII blanks
// and line ends, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F,
// U+3000), as users type them into names and paths.
std::string_view trim_white_space(std::string_view text);

// True for letters and numbers of any script (the Unicode general categories L and N).
bool is_letter_or_number(std::uint32_t code_point);

// The bytes with each NUL shown as U+2400 (␀), for error texts that quote a path: a raw NUL
// would cut the text short in C strings and hide what followed.
std::string show_nul_bytes(std::string_view bytes);

}  // namespace tandemix
