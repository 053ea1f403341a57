#pragma once
// Keystrokes for the keyboard tests: as readable text, and as the terminal
// front end reads them from the bytes a terminal sends.
#include <string>
#include <vector>

#include "console/keystroke.h"
#include "frontends/shared/keydecoder.h"

// "13 x75 " for Enter and Left: a character's code, an extended key's scan code.
inline std::string describeKeys(const std::vector<Key>& keys) {
    std::string text;
    for (Key key : keys)
        text += (isExtended(key) ? "x" + std::to_string(key.scanCode) : std::to_string(key.character)) + " ";
    return text;
}

// The keys of the bytes as the terminal front end reads them (ESC before a
// key is Alt with it, LF is Ctrl+J).
inline std::vector<Key> terminalKeys(const std::string& bytes) {
    KeyDecoder decoder;
    decoder.escapeMeansAlt = true;
    decoder.lineFeedIsEnter = false;
    std::vector<Key> keys;
    for (const char byte : bytes) decodeByte(decoder, static_cast<std::uint8_t>(byte), keys);
    flushDecoder(decoder, keys);
    return keys;
}
