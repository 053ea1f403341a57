#include "frontends/shared/keydecoder.h"

#include <cctype>
#include <optional>
#include <string_view>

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

// xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4.
PcKeyPress withModifiers(PcKey key, int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return {.key = key, .shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 2) != 0};
}

// F1 and on.
PcKey functionKey(int number) { return static_cast<PcKey>(static_cast<int>(PcKey::F1) + number - 1); }

// The keys of the sequences ESC [ code ~.
std::optional<PcKey> tildeKey(int code) {
    switch (code) {
    case 1:
    case 7: return PcKey::Home;
    case 2: return PcKey::Insert;
    case 3: return PcKey::Delete;
    case 4:
    case 8: return PcKey::End;
    case 5: return PcKey::PageUp;
    case 6: return PcKey::PageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return functionKey(code - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return functionKey(code - 11);
    case 23:
    case 24: return functionKey(code - 12);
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
    // rxvt gives Ctrl with a cursor key as ESC O a..d, Shift as ESC [ a..d.
    if (parameters.empty() && final >= 'a' && final <= 'd')
        return pcKeystroke(
            {.key = *letterKey(static_cast<char>(final - 'a' + 'A')), .shift = intro == '[', .ctrl = intro == 'O'});
    // Letter keys carry the modifier second (ESC [ 1 ; 5 D), older
    // terminals alone (ESC O 5 D).
    if (const auto key = letterKey(final)) return pcKeystroke(withModifiers(*key, count >= 2 ? values[1] : values[0]));
    if (final == 'Z') return pcKeystroke({.key = PcKey::Tab, .shift = true});
    if (final == '~' || final == '^' || final == '@' || final == '$') {
        const auto key = tildeKey(values[0]);
        if (!key) return std::nullopt;
        // rxvt marks Ctrl (^), Shift ($) or both (@) in the final byte.
        PcKeyPress press = withModifiers(*key, final == '~' ? values[1] : 1);
        press.ctrl = press.ctrl || final == '^' || final == '@';
        press.shift = press.shift || final == '$' || final == '@';
        return pcKeystroke(press);
    }
    if (intro == 'O' && final == 'M') return characterKey(Enter);  // keypad, application mode
    if (intro == 'O' && final >= 'j' && final <= 'y')
        return characterKey(static_cast<std::uint8_t>("*+,-./0123456789"[final - 'j']));
    return std::nullopt;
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

// The byte after a lone ESC that does not start a sequence.
void decodeAfterEscape(KeyDecoder& decoder, std::uint8_t byte, std::vector<Key>& keys) {
    decoder.pending.clear();
    if (auto press = keyOfByte(byte); press && decoder.escapeMeansAlt) {
        press->alt = true;
        if (const auto key = pcKeystroke(*press)) {
            keys.push_back(*key);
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
        if (byte >= 'A' && byte <= 'E') keys.push_back(*pcKeystroke({.key = functionKey(byte - 'A' + 1)}));
        return;
    }
    if (intro == '[' && pending.size() == 2 && byte == '[') {
        pending += static_cast<char>(byte);
    } else if (byte >= 0x20 && byte <= 0x3F) {
        // Parameters and intermediates: past the longest key's, only noted.
        if (pending.size() < LongestSequence)
            pending += static_cast<char>(byte);
        else
            decoder.skipping = true;
    } else if (byte >= 0x40 && byte <= 0x7E) {
        const std::string parameters = pending.substr(2);
        const bool overlong = decoder.skipping;
        pending.clear();
        decoder.skipping = false;
        if (overlong) return;
        if (const auto key = sequenceKey(intro, parameters, static_cast<char>(byte))) keys.push_back(*key);
    } else {
        pending.clear();  // broken off: the sequence is lost, the byte is a key of its own
        decoder.skipping = false;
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
        if (byte == '[' || byte == 'O' || opensString(byte))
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
    // A string begun, or a sequence longer than a key's: a reply, nothing of
    // it typed.
    if (pending.empty() || cutShort) return;
    if (pending.size() == 2 && opensString(static_cast<unsigned char>(pending[1]))) {
        decodeAfterEscape(decoder, static_cast<unsigned char>(pending[1]), keys);  // ESC and the key alone
    } else if (static_cast<unsigned char>(pending[0]) == Escape) {
        // ESC alone, or ESC [ typed by hand: Esc and then the characters.
        keys.push_back(characterKey(Escape));
        emitRaw(pending.substr(1), keys);
    } else {
        emitRaw(pending, keys);
    }
}

bool decoderPending(const KeyDecoder& decoder) { return !decoder.pending.empty(); }
