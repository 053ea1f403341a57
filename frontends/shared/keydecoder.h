#pragma once
// Turns the bytes a terminal (or a batch script) sends into keystrokes:
// CR as Enter (in a script LF and CR LF too), 127 as Backspace, the
// sequences of xterm, rxvt, the Linux console and the terminals after them
// for the cursor and function keys with their modifiers, UTF-8 to code page
// 437. A terminal's key that the key table has no keystroke for gives the
// table's refused keystroke (a beep), never text. The strings and sequences a terminal sends unasked
// (OSC, DCS, APC, PM and SOS strings, CSI sequences no key sends, of any
// length) give no key.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/keystroke.h"

// How far ahead of the program a front end reads its bytes, in keys: memory
// stays the same however long the input is, and what is not read yet waits
// in the pipe, the file or the terminal, so no key is lost.
constexpr std::size_t ReadAheadKeys = 4096;

struct KeyDecoder {
    // Terminal use: ESC followed by a key (within the timeout) is Alt with it.
    bool escapeMeansAlt = false;
    // A script's line ends are Enter; a terminal in raw mode sends CR for
    // Enter, and LF only for Ctrl+J.
    bool lineFeedIsEnter = true;
    std::string pending;  // bytes of an unfinished sequence, the opening of a string
    // Bytes are being passed over: a string's, or a sequence's beyond what
    // pending keeps.
    bool skipping = false;
    // An ESC came before the one pending begins with (terminal use).
    bool altPrefix = false;
    bool afterCarriageReturn = false;
};

void decodeByte(KeyDecoder& decoder, std::uint8_t byte, std::vector<Key>& keys);
// No more bytes for now (the Esc timeout) or at all: what is pending is
// decoded as it stands (a lone ESC is the Esc key; ESC [, ESC O and ESC ]
// are Alt with that key in a terminal, Esc and the key in a script); a
// string or an overlong sequence cut short is dropped.
void flushDecoder(KeyDecoder& decoder, std::vector<Key>& keys);
bool decoderPending(const KeyDecoder& decoder);
