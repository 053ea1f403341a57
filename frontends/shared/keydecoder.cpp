#include "frontends/shared/keydecoder.h"

#include <cctype>
#include <optional>

#include "frontends/shared/cp437.h"

namespace {

constexpr std::uint8_t Escape = 27, Enter = 13, LineFeed = 10, Backspace = 8, Delete = 127;
constexpr std::size_t LongestSequence = 32;  // beyond this it is noise, dropped

enum class Modifier { None, Shift, Alt, Ctrl };

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4. A PC keyboard
// gives one code per key and modifier; Ctrl wins, then Alt.
Modifier modifierOf(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    if (bits & 4) return Modifier::Ctrl;
    if (bits & 2) return Modifier::Alt;
    if (bits & 1) return Modifier::Shift;
    return Modifier::None;
}

enum Navigation { Up, Down, Right, Left, Home, End, PageUp, PageDown, Insert, Del };

std::uint8_t navigationScan(Navigation key, Modifier modifier) {
    struct Codes {
        std::uint8_t plain, ctrl, alt;
    };
    static constexpr Codes codes[] = {
        {ScanCode::Up, ScanCode::CtrlUp, 152},          {ScanCode::Down, ScanCode::CtrlDown, 160},
        {ScanCode::Right, ScanCode::CtrlRight, 157},    {ScanCode::Left, ScanCode::CtrlLeft, 155},
        {ScanCode::Home, ScanCode::CtrlHome, 151},      {ScanCode::End, ScanCode::CtrlEnd, 159},
        {ScanCode::PageUp, ScanCode::CtrlPageUp, 153},  {ScanCode::PageDown, ScanCode::CtrlPageDown, 161},
        {ScanCode::Insert, ScanCode::CtrlInsert, 162},  {ScanCode::Delete, ScanCode::CtrlDelete, 163}};
    const Codes& c = codes[key];
    return modifier == Modifier::Ctrl ? c.ctrl : modifier == Modifier::Alt ? c.alt : c.plain;
}

// F1..F12.
std::uint8_t functionScan(int number, Modifier modifier) {
    if (number <= 10) {
        const std::uint8_t first = modifier == Modifier::Ctrl    ? ScanCode::CtrlF1
                                   : modifier == Modifier::Alt   ? ScanCode::AltF1
                                   : modifier == Modifier::Shift ? ScanCode::ShiftF1
                                                                 : ScanCode::F1;
        return static_cast<std::uint8_t>(first + number - 1);
    }
    const std::uint8_t f11 = modifier == Modifier::Ctrl    ? ScanCode::CtrlF11
                             : modifier == Modifier::Alt   ? ScanCode::AltF11
                             : modifier == Modifier::Shift ? ScanCode::ShiftF11
                                                           : ScanCode::F11;
    // F12's code follows F11's for every modifier.
    return static_cast<std::uint8_t>(f11 + number - 11);
}

std::optional<Key> tildeKey(int code, Modifier modifier) {
    switch (code) {
    case 1: case 7: return extendedKey(navigationScan(Home, modifier));
    case 2: return extendedKey(navigationScan(Insert, modifier));
    case 3: return extendedKey(navigationScan(Del, modifier));
    case 4: case 8: return extendedKey(navigationScan(End, modifier));
    case 5: return extendedKey(navigationScan(PageUp, modifier));
    case 6: return extendedKey(navigationScan(PageDown, modifier));
    case 11: case 12: case 13: case 14: case 15: return extendedKey(functionScan(code - 10, modifier));
    case 17: case 18: case 19: case 20: case 21: return extendedKey(functionScan(code - 11, modifier));
    case 23: case 24: return extendedKey(functionScan(code - 12, modifier));
    default: return std::nullopt;
    }
}

// A complete sequence ESC intro parameters final, as a key (none for the
// sequences no key sends: mouse, focus, replies).
std::optional<Key> sequenceKey(char intro, const std::string& parameters, char final) {
    int values[2] = {1, 1};
    int count = 0;
    for (std::size_t at = 0; at < parameters.size(); ++count) {
        if (count == 2) return std::nullopt;
        std::size_t end = parameters.find(';', at);
        if (end == std::string::npos) end = parameters.size();
        if (end == at || end - at > 4) return std::nullopt;
        int value = 0;
        for (std::size_t i = at; i < end; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(parameters[i]))) return std::nullopt;
            value = value * 10 + (parameters[i] - '0');
        }
        values[count] = value;
        at = end + 1;
    }
    // Letter keys carry the modifier second (ESC [ 1 ; 5 D), older
    // terminals alone (ESC O 5 D).
    const Modifier letterModifier = modifierOf(count >= 2 ? values[1] : values[0]);
    switch (final) {
    case 'A': return extendedKey(navigationScan(Up, letterModifier));
    case 'B': return extendedKey(navigationScan(Down, letterModifier));
    case 'C': return extendedKey(navigationScan(Right, letterModifier));
    case 'D': return extendedKey(navigationScan(Left, letterModifier));
    case 'H': return extendedKey(navigationScan(Home, letterModifier));
    case 'F': return extendedKey(navigationScan(End, letterModifier));
    case 'P': case 'Q': case 'R': case 'S': return extendedKey(functionScan(final - 'P' + 1, letterModifier));
    case 'Z': return extendedKey(ScanCode::ShiftTab);
    case '~': return tildeKey(values[0], modifierOf(values[1]));
    case '^': case '@': return tildeKey(values[0], Modifier::Ctrl);  // rxvt
    case '$': return tildeKey(values[0], Modifier::Shift);
    default: break;
    }
    if (intro == 'O' && final == 'M') return characterKey(Enter);  // keypad, application mode
    if (intro == 'O' && final >= 'j' && final <= 'y') return characterKey(static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']));
    return std::nullopt;
}

// Alt with a letter or digit (or - and =), 0 for other keys.
std::uint8_t altScan(std::uint8_t byte) {
    if (byte >= '1' && byte <= '9') return static_cast<std::uint8_t>(ScanCode::Alt1 + byte - '1');
    if (byte == '0') return ScanCode::Alt1 + 9;
    if (byte == '-') return ScanCode::Alt1 + 10;
    if (byte == '=') return ScanCode::Alt1 + 11;
    return altLetterScanCode(static_cast<char>(byte));
}

void emitRaw(const std::string& bytes, std::vector<Key>& keys) {
    for (unsigned char byte : bytes) keys.push_back(characterKey(byte));
}

// A complete UTF-8 sequence: its code page 437 character (none if the code
// page lacks it); malformed sequences are taken byte by byte.
void emitUtf8(const std::string& bytes, std::vector<Key>& keys) {
    char32_t symbol = 0;
    if (decodeUtf8(bytes, symbol) != static_cast<int>(bytes.size())) {
        emitRaw(bytes, keys);
        return;
    }
    if (const int code = unicodeToCp437(symbol); code >= 0) keys.push_back(characterKey(static_cast<std::uint8_t>(code)));
}

void decodeFresh(KeyDecoder& decoder, std::uint8_t byte, std::vector<Key>& keys) {
    const bool afterCarriageReturn = decoder.afterCarriageReturn;
    decoder.afterCarriageReturn = byte == Enter;
    switch (byte) {
    case Enter: keys.push_back(characterKey(Enter)); return;
    case LineFeed:
        if (!afterCarriageReturn) keys.push_back(characterKey(Enter));
        return;
    case Delete: keys.push_back(characterKey(Backspace)); return;
    case 0: keys.push_back(extendedKey(ScanCode::Ctrl2)); return;
    case Escape: decoder.pending.assign(1, static_cast<char>(byte)); return;
    default: break;
    }
    if (utf8SequenceLength(byte) > 1)
        decoder.pending.assign(1, static_cast<char>(byte));
    else
        keys.push_back(characterKey(byte));
}

// The byte after a lone ESC that does not start a sequence.
void decodeAfterEscape(KeyDecoder& decoder, std::uint8_t byte, std::vector<Key>& keys) {
    decoder.pending.clear();
    if (decoder.escapeMeansAlt) {
        if (const std::uint8_t scan = altScan(byte)) {
            keys.push_back(extendedKey(scan));
            return;
        }
    }
    keys.push_back(characterKey(Escape));
    decodeFresh(decoder, byte, keys);
}

void decodeSequenceByte(KeyDecoder& decoder, std::uint8_t byte, std::vector<Key>& keys) {
    std::string& pending = decoder.pending;
    const char intro = pending[1];
    if (pending == "\x1b[[") {  // the Linux console's F1..F5
        pending.clear();
        if (byte >= 'A' && byte <= 'E') keys.push_back(extendedKey(functionScan(byte - 'A' + 1, Modifier::None)));
        return;
    }
    if (intro == '[' && pending.size() == 2 && byte == '[') {
        pending += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte <= 0x3F && pending.size() < LongestSequence) {
        pending += static_cast<char>(byte);
    } else if (byte >= 0x40 && byte <= 0x7E) {
        const std::string parameters = pending.substr(2);
        pending.clear();
        if (const auto key = sequenceKey(intro, parameters, static_cast<char>(byte))) keys.push_back(*key);
    } else {
        pending.clear();  // broken off: the sequence is lost, the byte is a key of its own
        decodeFresh(decoder, byte, keys);
    }
}

void decodeUtf8Byte(KeyDecoder& decoder, std::uint8_t byte, std::vector<Key>& keys) {
    std::string& pending = decoder.pending;
    if (byte < 0x80 || byte > 0xBF) {
        const std::string broken = pending;
        pending.clear();
        emitRaw(broken, keys);
        decodeFresh(decoder, byte, keys);
        return;
    }
    pending += static_cast<char>(byte);
    if (static_cast<int>(pending.size()) == utf8SequenceLength(static_cast<unsigned char>(pending[0]))) {
        const std::string complete = pending;
        pending.clear();
        emitUtf8(complete, keys);
    }
}

}  // namespace

void decodeByte(KeyDecoder& decoder, std::uint8_t byte, std::vector<Key>& keys) {
    const std::string& pending = decoder.pending;
    if (pending.empty()) {
        decodeFresh(decoder, byte, keys);
    } else if (static_cast<unsigned char>(pending[0]) != Escape) {
        decodeUtf8Byte(decoder, byte, keys);
    } else if (pending.size() == 1) {
        if (byte == '[' || byte == 'O')
            decoder.pending += static_cast<char>(byte);
        else
            decodeAfterEscape(decoder, byte, keys);
    } else {
        decodeSequenceByte(decoder, byte, keys);
    }
}

void flushDecoder(KeyDecoder& decoder, std::vector<Key>& keys) {
    const std::string pending = decoder.pending;
    decoder.pending.clear();
    decoder.afterCarriageReturn = false;
    if (pending.empty()) return;
    if (static_cast<unsigned char>(pending[0]) == Escape) {
        // ESC alone, or ESC [ typed by hand: Esc and then the characters.
        keys.push_back(characterKey(Escape));
        emitRaw(pending.substr(1), keys);
    } else {
        emitRaw(pending, keys);
    }
}

bool decoderPending(const KeyDecoder& decoder) { return !decoder.pending.empty(); }
