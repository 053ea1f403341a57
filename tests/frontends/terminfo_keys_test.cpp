// Every key string of the terminals' terminfo entries, through the decoder
// as the terminal front end reads it: each gives the key the key table names
// for it (or the table's refused keystroke, a beep), and nothing of what
// follows it. The strings are the checked-in copy, and infocmp's own where
// the machine has the entries (Debian's ncurses-term).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "frontends/shared/keydecoder.h"
#include "tests/support/keystrokes.h"

namespace {

const char* const terminals[] = {"xterm",   "rxvt",  "rxvt-unicode", "screen",    "tmux",  "linux",     "vt220",
                                 "konsole", "gnome", "putty",        "alacritty", "kitty", "foot+base", "st"};

struct KeyString {
    std::string terminal, capability, bytes;
};

// A terminfo string as infocmp writes it (\E, ^X, \^, octal, ...).
std::string unescape(const std::string& text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '^' && i + 1 < text.size()) {
            const char next = text[++i];
            bytes += next == '?' ? '\x7f' : static_cast<char>(next & 0x1f);
        } else if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            if (next == 'E' || next == 'e') {
                bytes += '\x1b';
            } else if (next >= '0' && next <= '7') {
                int value = 0;
                for (int digits = 0; digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++digits)
                    value = value * 8 + (text[i++] - '0');
                --i;
                bytes += static_cast<char>(value == 0 ? 0x80 : value);  // \0 is terminfo's NUL stand-in
            } else {
                const std::string named = "nrtbfs", meant = "\n\r\t\b\f ";
                const std::size_t at = named.find(next);
                bytes += at == std::string::npos ? next : meant[at];  // \^ \\ \, \: are the character
            }
        } else {
            bytes += c;
        }
    }
    return bytes;
}

// The key strings of `infocmp -1 -x` output: the terminal's name on a line of
// its own (as the copy has it) or `terminal` when the output is one entry's.
std::vector<KeyString> keyStrings(std::istream& in, std::string terminal) {
    std::vector<KeyString> strings;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] != '\t') {
            if (line.find('|') == std::string::npos) terminal = line;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (line.size() < 2 || line[1] != 'k' || equals == std::string::npos || line.back() != ',') continue;
        strings.push_back(
            {terminal, line.substr(1, equals - 1), unescape(line.substr(equals + 1, line.size() - equals - 2))});
    }
    return strings;
}

std::vector<KeyString> checkedInStrings() {
    std::ifstream in(NUCLIVO_SOURCE_DIR "/tests/frontends/terminfo_keys.txt");
    EXPECT_TRUE(in) << "the copy of the key strings";
    return keyStrings(in, "");
}

// infocmp's strings of the terminals whose entries this machine has.
std::vector<KeyString> installedStrings() {
    std::vector<KeyString> strings;
    for (const char* terminal : terminals) {
        FILE* pipe = popen(("infocmp -1 -x " + std::string(terminal) + " 2>/dev/null").c_str(), "r");
        if (!pipe) continue;
        std::string text;
        char buffer[4096];
        for (std::size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, count);
        if (pclose(pipe) != 0) continue;
        std::istringstream in(text);
        for (KeyString& string : keyStrings(in, terminal)) strings.push_back(std::move(string));
    }
    return strings;
}

// The keys a capability may give: one, or for a keypad key its character
// (Num Lock on) or its cursor key (off).
using Expected = std::vector<Key>;

Key keystroke(PcKeyPress press) {
    const auto key = pcKeystroke(press);
    return key ? *key : refusedKeystroke();
}
Key typed(char character) { return characterKey(static_cast<std::uint8_t>(character)); }
PcKeyPress fn(int number) { return {.key = static_cast<PcKey>(static_cast<int>(PcKey::F1) + number - 1)}; }
PcKeyPress shift(PcKeyPress press) { return press.shift = true, press; }
PcKeyPress ctrl(PcKeyPress press) { return press.ctrl = true, press; }
PcKeyPress alt(PcKeyPress press) { return press.alt = true, press; }

// xterm's kf13 and on are F1 to F12 again with Shift, Ctrl, Ctrl+Shift,
// Alt and Alt+Shift.
PcKeyPress xtermFunctionKey(int number) {
    const PcKeyPress key = fn((number - 1) % 12 + 1);
    const PcKeyPress groups[] = {key, shift(key), ctrl(key), shift(ctrl(key)), alt(key), shift(alt(key))};
    return groups[(number - 1) / 12];
}

// The VT220's F13 to F20 are Shift with F3 to F10 on a PC keyboard; rxvt
// adds Shift+F11 and F12 as F21 and F22, and the same 22 with Ctrl.
PcKeyPress vt220FunctionKey(int number) {
    const int inGroup = (number - 1) % 22 + 1;
    const PcKeyPress key = inGroup <= 12 ? fn(inGroup) : shift(fn(inGroup - 10));
    return number > 22 ? ctrl(key) : key;
}
const char* const vt220Numbering[] = {"rxvt", "rxvt-unicode", "linux", "vt220", "putty"};

std::map<std::string, Expected> capabilityKeys() {
    std::map<std::string, Expected> keys;
    // The cursor block by its plain name and its Shift one; xterm's suffixes
    // to the Shift name: 3 Alt, 4 Shift+Alt, 5 Ctrl, 6 Ctrl+Shift, 7 Ctrl+Alt.
    const struct {
        const char *plain, *shifted;
        PcKey key;
    } cursorKeys[] = {{"kcuu1", "kUP", PcKey::Up},     {"kcud1", "kDN", PcKey::Down},   {"kcub1", "kLFT", PcKey::Left},
                      {"kcuf1", "kRIT", PcKey::Right}, {"khome", "kHOM", PcKey::Home},  {"kend", "kEND", PcKey::End},
                      {"kich1", "kIC", PcKey::Insert}, {"kdch1", "kDC", PcKey::Delete}, {"kpp", "kPRV", PcKey::PageUp},
                      {"knp", "kNXT", PcKey::PageDown}};
    for (const auto& cursor : cursorKeys) {
        const PcKeyPress key{.key = cursor.key};
        keys[cursor.plain] = {keystroke(key)};
        keys[cursor.shifted] = {keystroke(shift(key))};
        const PcKeyPress modified[] = {alt(key), shift(alt(key)), ctrl(key), shift(ctrl(key)), ctrl(alt(key))};
        for (int suffix = 3; suffix <= 7; ++suffix)
            keys[cursor.shifted + std::to_string(suffix)] = {keystroke(modified[suffix - 3])};
    }
    for (int number = 1; number <= 63; ++number)
        keys["kf" + std::to_string(number)] = {keystroke(xtermFunctionKey(number))};

    const Key refused = refusedKeystroke();
    const auto cursor = [](PcKey key) { return keystroke({.key = key}); };
    // The keypad: its character, or without Num Lock its cursor key (the 5
    // gives the PC nothing then).
    const struct {
        const char* capabilities;
        char character;
        Key withoutNumLock;
    } keypad[] = {
        {"ka1 kp7", '7', cursor(PcKey::Home)},
        {"ka2 kp8", '8', cursor(PcKey::Up)},
        {"ka3 kp9", '9', cursor(PcKey::PageUp)},
        {"kb1 kp4", '4', cursor(PcKey::Left)},
        {"kb2 kp5 kbeg", '5', refused},
        {"kb3 kp6", '6', cursor(PcKey::Right)},
        {"kc1 kp1", '1', cursor(PcKey::End)},
        {"kc2 kp2", '2', cursor(PcKey::Down)},
        {"kc3 kp3", '3', cursor(PcKey::PageDown)},
        {"kpZRO", '0', cursor(PcKey::Insert)},
        {"kpDOT", '.', cursor(PcKey::Delete)},
        {"kpADD", '+', typed('+')},
        {"kpSUB", '-', typed('-')},
        {"kpMUL", '*', typed('*')},
        {"kpDIV", '/', typed('/')},
        {"kpCMA", ',', typed(',')},
    };
    for (const auto& key : keypad) {
        std::istringstream names(key.capabilities);
        for (std::string name; names >> name;) keys[name] = {typed(key.character), key.withoutNumLock};
    }
    keys["kBEG"] = {refused};   // Shift with the keypad's 5
    keys["kpNUM"] = {refused};  // Num Lock
    keys["kent"] = {cursor(PcKey::Enter)};
    keys["kbs"] = {cursor(PcKey::Backspace)};
    keys["kcbt"] = keys["kcbt2"] = {keystroke(shift({.key = PcKey::Tab}))};
    keys["kspd"] = {keystroke(ctrl({.character = 'z'}))};
    // The VT220's editing keys where the PC has its block: Find, Select;
    // Help and Do are its F15 and F16.
    keys["kfnd"] = keys["kFND"] = {cursor(PcKey::Home)};
    keys["kFND5"] = keys["kFND6"] = {keystroke(ctrl({.key = PcKey::Home}))};
    keys["kslt"] = {cursor(PcKey::End)};
    keys["khlp"] = {keystroke(vt220FunctionKey(15))};
    keys["krdo"] = {keystroke(vt220FunctionKey(16))};
    keys["kri"] = {cursor(PcKey::Up)};
    keys["kind"] = {cursor(PcKey::Down)};
    // Keys for line and screen editing, on the PC keys the terminals give them.
    keys["kel"] = keys["ked"] = {keystroke(ctrl({.key = PcKey::End}))};
    keys["kil1"] = {keystroke(ctrl({.key = PcKey::Insert}))};
    keys["kdl1"] = {cursor(PcKey::Delete)};
    keys["kclr"] = {keystroke(ctrl({.key = PcKey::Delete}))};
    keys["krmir"] = {cursor(PcKey::Insert)};
    return keys;
}

// A terminal's own meaning for a capability, where it differs.
std::map<std::string, Expected> terminalMeanings() {
    std::map<std::string, Expected> keys;
    for (const char* terminal : vt220Numbering)
        for (int number = 13; number <= 44; ++number)
            keys[terminal + std::string(" kf") + std::to_string(number)] = {keystroke(vt220FunctionKey(number))};
    // rxvt's Ctrl+Shift with a cursor key sends what the others send for the
    // key alone in application mode: it is taken as the key alone.
    keys["rxvt kUP6"] = {keystroke({.key = PcKey::Up})};
    keys["rxvt kDN6"] = {keystroke({.key = PcKey::Down})};
    keys["rxvt kLFT6"] = {keystroke({.key = PcKey::Left})};
    keys["rxvt kRIT6"] = {keystroke({.key = PcKey::Right})};
    keys["st kel"] = {keystroke({.key = PcKey::End})};  // st's is Shift+End
    // PuTTY's entry names the keypad as the vt100's does: its corners are
    // 1, 3, 0 and ., its middle 2; Num Lock, /, * and - are the VT100's PF1
    // to PF4, the strings of F1 to F4; + is the VT100's comma.
    const struct {
        const char* capability;
        Key key;
    } putty[] = {{"ka1", typed('1')},         {"ka3", typed('3')},         {"kb2", typed('2')},
                 {"kc1", typed('0')},         {"kc3", typed('.')},         {"kf0", typed('9')},
                 {"kpNUM", keystroke(fn(1))}, {"kpDIV", keystroke(fn(2))}, {"kpMUL", keystroke(fn(3))},
                 {"kpSUB", keystroke(fn(4))}, {"kpADD", typed(',')}};
    for (const auto& key : putty) keys[std::string("putty ") + key.capability] = {key.key};
    return keys;
}

// How many strings were tried.
int expectKeysOf(const std::vector<KeyString>& strings) {
    const auto byCapability = capabilityKeys();
    const auto byTerminal = terminalMeanings();
    int checked = 0;
    for (const KeyString& string : strings) {
        // The mouse's is the opening of its reports, which are never asked for.
        if (string.capability == "kmous") continue;
        const std::string where = string.terminal + " " + string.capability;
        const auto own = byTerminal.find(where);
        const auto common = byCapability.find(string.capability);
        if (own == byTerminal.end() && common == byCapability.end()) {
            ADD_FAILURE() << where << ": no key expected for it";
            continue;
        }
        const Expected& expected = own != byTerminal.end() ? own->second : common->second;
        // Alone, and with a key after it that must come through as it is.
        for (const std::string& after : {std::string(), std::string("x")}) {
            const std::string keys = describeKeys(terminalKeys(string.bytes + after));
            bool matched = false;
            for (const Key key : expected)
                matched = matched || keys == describeKeys({key}) + describeKeys(terminalKeys(after));
            EXPECT_TRUE(matched) << where << " then \"" << after << "\" gives " << keys << ", expected "
                                 << describeKeys(expected) << "(one of)";
        }
        ++checked;
    }
    return checked;
}

TEST(TerminfoKeys, CheckedInStringsGiveTheirKeys) { EXPECT_GT(expectKeysOf(checkedInStrings()), 1000); }

TEST(TerminfoKeys, InstalledStringsGiveTheirKeys) {
    const std::vector<KeyString> strings = installedStrings();
    if (strings.empty()) GTEST_SKIP() << "no terminfo entries of these terminals here (ncurses-term)";
    expectKeysOf(strings);
}

// The copy holds every terminal tried, and reads as infocmp does.
TEST(TerminfoKeys, CopyHasEveryTerminal) {
    std::map<std::string, int> counts;
    for (const KeyString& string : checkedInStrings()) ++counts[string.terminal];
    for (const char* terminal : terminals) EXPECT_GT(counts[terminal], 20) << terminal;
    EXPECT_EQ(unescape("\\E[3\\^\\E[1$^?^I\\,\\177\\0"), "\x1b[3^\x1b[1$\x7f\t,\x7f\x80");
}

}  // namespace
