#include "frontends/shared/keydecoder.h"

#include <cctype>
#include <optional>
#include <string_view>
#include <utility>

#include "console/keyboard.h"
#include "frontends/shared/cp437.h"

namespace {

constexpr std::uint8_t Escape = 27, Enter = 13, LineFeed = 10, Backspace = 8, Delete = 127, Bell = 7;
constexpr std::size_t LongestSequence = 32;  // kept of a sequence; no key's is longer

// ESC ] (OSC), ESC P (DCS), ESC _ (APC), ESC ^ (PM) and ESC X (SOS) open a
// string a terminal sends unasked (a colour or title reply), never a key's.
bool opensString(std::uint8_t byte) {
    return std::string_view("]P_^X").find(static_cast<char>(byte)) != std::string_view::npos;
}

// xterm's modifier parameter, 1 plus Shift 1, Alt 2, Ctrl 4, added to a press.
PcKeyPress withModifiers(PcKeyPress press, int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    press.shift = press.shift || (bits & 1) != 0;
    press.ctrl = press.ctrl || (bits & 4) != 0;
    press.alt = press.alt || (bits & 2) != 0;
    return press;
}

// F1 and on.
PcKey functionKey(int number) { return static_cast<PcKey>(static_cast<int>(PcKey::F1) + number - 1); }

// The keystroke of a key a terminal sent: the key table's, a keypad key's
// character (the table leaves typed characters to the front end), or refused.
Key keystrokeOf(const PcKeyPress& press) {
    if (const auto key = pcKeystroke(press)) return *key;
    if (press.key == PcKey::Character && !press.ctrl && !press.alt)
        return characterKey(static_cast<std::uint8_t>(press.character));
    return refusedKeystroke();
}

// The keys of the sequences ESC [ code ~. The VT220's F13 to F20 are
// Shift with F3 to F10 in rxvt, the Linux console and PuTTY, whose Shift+F1
// and F2 send F11 and F12.
std::optional<PcKeyPress> tildeKey(int code) {
    const auto plain = [](PcKey key) { return PcKeyPress{.key = key}; };
    const auto shifted = [](int number) { return PcKeyPress{.key = functionKey(number), .shift = true}; };
    switch (code) {
    case 1:
    case 7: return plain(PcKey::Home);
    case 2: return plain(PcKey::Insert);
    case 3: return plain(PcKey::Delete);
    case 4:
    case 8: return plain(PcKey::End);
    case 5: return plain(PcKey::PageUp);
    case 6: return plain(PcKey::PageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return plain(functionKey(code - 10));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return plain(functionKey(code - 11));
    case 23:
    case 24: return plain(functionKey(code - 12));
    case 25:
    case 26: return shifted(code - 22);
    case 28:
    case 29: return shifted(code - 23);
    case 31:
    case 32:
    case 33:
    case 34: return shifted(code - 24);
    default: return std::nullopt;
    }
}

// The keys of the sequences that end in a letter.
std::optional<PcKey> letterKey(char final) {
    switch (final) {
    case 'A': return PcKey::Up;
    case 'B': return PcKey::Down;
    case 'C': return PcKey::Right;
    case 'D': return PcKey::Left;
    case 'H': return PcKey::Home;
    case 'F': return PcKey::End;
    case 'P': return PcKey::F1;
    case 'Q': return PcKey::F2;
    case 'R': return PcKey::F3;
    case 'S': return PcKey::F4;
    default: return std::nullopt;
    }
}

// A complete sequence ESC intro parameters final, as a key, with Alt when
// an ESC came before it (none for the sequences no key sends: mouse, focus,
// replies).
std::optional<Key> sequenceKey(char intro, const std::string& parameters, char final, bool alt) {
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
    std::optional<PcKeyPress> press;
    if (parameters.empty() && final >= 'a' && final <= 'd') {
        // rxvt gives Ctrl with a cursor key as ESC O a..d, Shift as ESC [ a..d.
        press = PcKeyPress{
            .key = *letterKey(static_cast<char>(final - 'a' + 'A')), .shift = intro == '[', .ctrl = intro == 'O'};
    } else if (const auto key = letterKey(final)) {
        // Letter keys carry the modifier second (ESC [ 1 ; 5 D), older
        // terminals alone (ESC O 5 D).
        press = withModifiers({.key = *key}, count >= 2 ? values[1] : values[0]);
    } else if (final == 'Z') {
        press = PcKeyPress{.key = PcKey::Tab, .shift = true};
    } else if (final == '~' || final == '^' || final == '@' || final == '$') {
        press = tildeKey(values[0]);
        if (!press) return std::nullopt;
        *press = withModifiers(*press, final == '~' ? values[1] : 1);
        // rxvt marks Ctrl (^), Shift ($) or both (@) in the final byte.
        press->ctrl = press->ctrl || final == '^' || final == '@';
        press->shift = press->shift || final == '$' || final == '@';
    } else if (intro == 'O' && final == 'M') {
        press = PcKeyPress{.key = PcKey::Enter};  // keypad, application mode
    } else if (intro == 'O' && final >= 'j' && final <= 'y') {
        press = PcKeyPress{.character = "*+,-./0123456789"[final - 'j']};
    } else if (final == 'E' || (intro == '[' && final == 'G')) {
        return refusedKeystroke();  // the keypad's 5 without Num Lock, which gives the PC nothing
    } else {
        return std::nullopt;
    }
    press->alt = press->alt || alt;
    return keystrokeOf(*press);
}

// The PC key a byte is typed with: control characters are Ctrl with their
// key (line feed is Ctrl+J), capitals Shift with theirs. None for bytes
// beyond ASCII and the characters of shifted keys, whose key depends on the
// layout.
std::optional<PcKeyPress> keyOfByte(std::uint8_t byte) {
    const auto ctrlWith = [](char c) { return PcKeyPress{.character = c, .ctrl = true}; };
    switch (byte) {
    case Enter: return PcKeyPress{.key = PcKey::Enter};
    case '\t': return PcKeyPress{.key = PcKey::Tab};
    case Escape: return PcKeyPress{.key = PcKey::Escape};
    case Backspace:
    case Delete: return PcKeyPress{.key = PcKey::Backspace};  // terminals send either
    case 0: return ctrlWith('2');
    case 28: return ctrlWith('\\');
    case 29: return ctrlWith(']');
    case 30: return ctrlWith('6');
    case 31: return ctrlWith('-');
    default: break;
    }
    if (byte >= 1 && byte <= 26) return ctrlWith(static_cast<char>('a' + byte - 1));
    if (byte >= 'A' && byte <= 'Z') return PcKeyPress{.character = static_cast<char>(byte - 'A' + 'a'), .shift = true};
    if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        std::string_view("-=[\\] ").find(static_cast<char>(byte)) != std::string_view::npos)
        return PcKeyPress{.character = static_cast<char>(byte)};
    return std::nullopt;
}

void emitRaw(const std::string& bytes, std::vector<Key>& keys) {
    for (const char byte : bytes) keys.push_back(characterKey(static_cast<std::uint8_t>(byte)));
}

// A complete UTF-8 sequence: its code page 437 character (none if the code
// page lacks it); malformed sequences are taken byte by byte.
void emitUtf8(const std::string& bytes, std::vector<Key>& keys) {
    char32_t symbol = 0;
    if (decodeUtf8(bytes, symbol) != static_cast<int>(bytes.size())) {
        emitRaw(bytes, keys);
        return;
    }
    if (const int code = unicodeToCp437(symbol); code >= 0)
        keys.push_back(characterKey(static_cast<std::uint8_t>(code)));
}

void decodeFresh(KeyDecoder& decoder, std::uint8_t byte, std::vector<Key>& keys) {
    const bool afterCarriageReturn = decoder.afterCarriageReturn;
    decoder.afterCarriageReturn = byte == Enter;
    if (byte == LineFeed && decoder.lineFeedIsEnter) {
        if (!afterCarriageReturn) keys.push_back(characterKey(Enter));
        return;
    }
    if (byte == Escape || utf8SequenceLength(byte) > 1) {
        decoder.pending.assign(1, static_cast<char>(byte));
        return;
    }
    const auto press = keyOfByte(byte);
    const auto key = press ? pcKeystroke(*press) : std::nullopt;
    keys.push_back(key ? *key : characterKey(byte));
}

// The byte after a lone ESC that does not start a sequence: from a terminal
// Alt with its key (ESC TAB is the Linux console's Shift+Tab), refused where
// the key table has no Alt keystroke or the key is another layout's; in a
// script, and for a character beyond ASCII, Esc and then the byte.
void decodeAfterEscape(KeyDecoder& decoder, std::uint8_t byte, std::vector<Key>& keys) {
    decoder.pending.clear();
    if (decoder.escapeMeansAlt && byte < 0x80) {
        auto press = keyOfByte(byte);
        if (press) press->alt = true;
        if (byte == '\t') press = PcKeyPress{.key = PcKey::Tab, .shift = true};
        keys.push_back(press ? keystrokeOf(*press) : refusedKeystroke());
        return;
    }
    keys.push_back(characterKey(Escape));
    decodeFresh(decoder, byte, keys);
}

// The ESC before a sequence's own: Alt with the sequence's key (xterm's Alt
// with a cursor key, ESC ESC [ D), or, when no key comes of it, Esc.
bool takeAltPrefix(KeyDecoder& decoder) { return std::exchange(decoder.altPrefix, false); }
void altPrefixAsEscape(KeyDecoder& decoder, std::vector<Key>& keys) {
    if (takeAltPrefix(decoder)) keys.push_back(characterKey(Escape));
}

// rxvt ends its Shift keys' sequences with $ (ESC [ 3 $), elsewhere an
// intermediate byte (ESC [ ? 1 ; 2 $ y): after a key's number alone it ends
// the sequence.
bool endsSequence(const KeyDecoder& decoder, std::uint8_t byte) {
    if (byte >= 0x40 && byte <= 0x7E) return true;
    const std::string& pending = decoder.pending;
    return byte == '$' && !decoder.skipping && pending[1] == '[' && pending.size() > 2 &&
           pending.find_first_not_of("0123456789", 2) == std::string::npos;
}

void decodeSequenceByte(KeyDecoder& decoder, std::uint8_t byte, std::vector<Key>& keys) {
    std::string& pending = decoder.pending;
    const char intro = pending[1];
    if (pending == "\x1b[[") {  // the Linux console's F1..F5
        pending.clear();
        if (byte >= 'A' && byte <= 'E')
            keys.push_back(keystrokeOf({.key = functionKey(byte - 'A' + 1), .alt = takeAltPrefix(decoder)}));
        else
            altPrefixAsEscape(decoder, keys);
        return;
    }
    if (intro == '[' && pending.size() == 2 && byte == '[') {
        pending += static_cast<char>(byte);
    } else if (endsSequence(decoder, byte)) {
        const std::string parameters = pending.substr(2);
        const bool overlong = decoder.skipping;
        pending.clear();
        decoder.skipping = false;
        const auto key =
            overlong ? std::nullopt : sequenceKey(intro, parameters, static_cast<char>(byte), decoder.altPrefix);
        if (key) {
            decoder.altPrefix = false;
            keys.push_back(*key);
        } else {
            altPrefixAsEscape(decoder, keys);
        }
    } else if (byte >= 0x20 && byte <= 0x3F) {
        // Parameters and intermediates: past the longest key's, only noted.
        if (pending.size() < LongestSequence)
            pending += static_cast<char>(byte);
        else
            decoder.skipping = true;
    } else {
        pending.clear();  // broken off: the sequence is lost, the byte is a key of its own
        decoder.skipping = false;
        altPrefixAsEscape(decoder, keys);
        decodeFresh(decoder, byte, keys);
    }
}

// A string's bytes are passed over up to its end, ST (ESC \) or, for OSC,
// BEL; pending keeps only its opening (and an ESC that may begin ST).
void decodeStringByte(KeyDecoder& decoder, std::uint8_t byte, std::vector<Key>& keys) {
    std::string& pending = decoder.pending;
    decoder.skipping = true;
    if (pending.size() == 3) {  // after an ESC in the string
        pending.clear();
        decoder.skipping = false;
        if (byte == '\\') return;
        // Any other sequence ends the string unfinished and is decoded itself.
        decodeFresh(decoder, Escape, keys);
        decodeByte(decoder, byte, keys);
    } else if (byte == Escape) {
        pending += static_cast<char>(byte);
    } else if (byte == Bell && pending[1] == ']') {
        pending.clear();
        decoder.skipping = false;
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
        if (byte == '[' || byte == 'O') {
            decoder.pending += static_cast<char>(byte);
            return;
        }
        altPrefixAsEscape(decoder, keys);
        if (byte == Escape && decoder.escapeMeansAlt)
            decoder.altPrefix = true;  // the ESC before a sequence's, or a second Esc
        else if (opensString(byte))
            decoder.pending += static_cast<char>(byte);
        else
            decodeAfterEscape(decoder, byte, keys);
    } else if (opensString(static_cast<unsigned char>(pending[1]))) {
        decodeStringByte(decoder, byte, keys);
    } else {
        decodeSequenceByte(decoder, byte, keys);
    }
}

void flushDecoder(KeyDecoder& decoder, std::vector<Key>& keys) {
    const std::string pending = decoder.pending;
    const bool cutShort = decoder.skipping;
    decoder.pending.clear();
    decoder.skipping = false;
    decoder.afterCarriageReturn = false;
    altPrefixAsEscape(decoder, keys);
    // A string begun, or a sequence longer than a key's: a reply, nothing of
    // it typed.
    if (pending.empty() || cutShort) return;
    if (static_cast<unsigned char>(pending[0]) != Escape) {
        emitRaw(pending, keys);
    } else if (pending.size() == 2) {
        // ESC and a key alone: Alt+[, Alt+Shift+O (in a script Esc and the key).
        decodeAfterEscape(decoder, static_cast<unsigned char>(pending[1]), keys);
    } else {
        // ESC alone, or ESC [ 1 typed by hand: Esc and then the characters.
        keys.push_back(characterKey(Escape));
        emitRaw(pending.substr(1), keys);
    }
}

bool decoderPending(const KeyDecoder& decoder) { return !decoder.pending.empty(); }
