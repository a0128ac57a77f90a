#pragma once
// The percent-encode sets of the WHATWG URL standard, on UTF-8 bytes.

#include <string>
#include <string_view>

namespace tandemix::volumes {

// Each set holds the bytes of the one before it plus its own (every byte from 0x7F up and the
// C0 controls are in all of them).
enum class EncodeSet {
  C0Control,     // controls and non-ASCII
  Fragment,      // + space " < > `
  Query,         // + space " # < >   (not `)
  SpecialQuery,  // Query + '
  Path,          // Query + ? ` { }
  Userinfo,      // Path + / : ; = @ [ \ ] ^ |
};

// The bytes with each byte of the set written as "%XX" (upper-case hex).
std::string percent_encode(std::string_view bytes, EncodeSet set);

// The value of a hex digit (either case), or -1.
int hex_digit_value(char c);

// The bytes with each "%XX" (two hex digits) replaced by its byte; other bytes kept.
std::string percent_decode_bytes(std::string_view text);

}  // namespace tandemix::volumes
