#pragma once
// Code page 437 and Unicode, with the graphic symbols for codes 1 to 31 and 127.
#include <cstdint>
#include <string>
#include <string_view>

char32_t cp437ToUnicode(std::uint8_t code);
// -1 when code page 437 has no such character.
int unicodeToCp437(char32_t symbol);
void appendUtf8(std::string& out, char32_t symbol);
// The length of the UTF-8 sequence a byte starts: 2 to 4, or 1 for ASCII
// and for a byte that cannot start one.
int utf8SequenceLength(std::uint8_t lead);
// The well-formed UTF-8 sequence at the start of `bytes`: its character and
// length, or 0 when the bytes are not (or not yet) a whole one.
int decodeUtf8(std::string_view bytes, char32_t& symbol);
