#pragma once
// Code page 437 and Unicode, with the graphic symbols for codes 1 to 31 and 127.
#include <cstdint>
#include <string>

char32_t cp437ToUnicode(std::uint8_t code);
// -1 when code page 437 has no such character.
int unicodeToCp437(char32_t symbol);
void appendUtf8(std::string& out, char32_t symbol);
