#pragma once
// The shortest decimal that reads back to a value, for nuclivo calc's CSV and
// JSON: exactly the text std::to_chars(first, last, value) writes (libstdc++'s
// form: the shorter of fixed and scientific, fixed on a tie, a whole number
// from 2^24 or 2^53 up written exactly), and with `scientific` exactly that of
// std::to_chars(first, last, value, std::chars_format::scientific).
// tests/core/shortest_test.cpp holds both to std::to_chars. `first` must have
// room for 32 characters. Returns the end of the text (no terminating zero).
char* writeShortest(char* first, float value, bool scientific = false);
char* writeShortest(char* first, double value, bool scientific = false);
