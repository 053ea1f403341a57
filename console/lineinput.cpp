#include "console/lineinput.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/glyphs.h"
#include "console/keystroke.h"
#include "core/numbertext.h"
#include "system/stop.h"

namespace {

constexpr std::size_t MaxLineLength = 255;
// Keystrokes already waiting are put into the line together, this many at most.
constexpr std::size_t GroupSize = 16;
constexpr std::uint8_t OverwriteMark = Glyph::FullBlock;
constexpr std::uint8_t InsertMark = Glyph::LowerHalfBlock;

struct InputLine {
    std::string text;
    std::size_t cursor = 0;
    bool insertMode = false;
    // Screen position of index 0; moves up when the text window scrolls.
    int anchorRow = 1;
    int anchorColumn = 1;
};

struct ScreenPosition {
    int row = 1;
    int column = 1;
};

// Index i stands i cells after the anchor, counted along the rows.
ScreenPosition positionOf(const InputLine& line, std::size_t index) {
    const int offset = line.anchorColumn - 1 + static_cast<int>(index);
    return {line.anchorRow + offset / TextColumns, offset % TextColumns + 1};
}

// The position of `index`, scrolling the text window (and the line with it)
// while it lies below the window's bottom row.
ScreenPosition showPosition(Console& console, InputLine& line, std::size_t index) {
    ScreenPosition at = positionOf(line, index);
    while (at.row > console.textWindow.bottom) {
        moveCursor(console, console.textWindow.bottom, 1);
        lineEnd(console);
        --line.anchorRow;
        --at.row;
    }
    return at;
}

void placeCursor(Console& console, InputLine& line, std::size_t index) {
    const ScreenPosition at = showPosition(console, line, index);
    moveCursor(console, at.row, at.column);
}

// Draws the text from index `from` on, blanks the cells a shorter text no
// longer uses (up to `oldLength`), and puts the cursor at the editing position.
void redraw(Console& console, InputLine& line, std::size_t from, std::size_t oldLength) {
    const std::size_t end = std::max(line.text.size(), oldLength);
    for (std::size_t i = from; i < end; ++i) {
        placeCursor(console, line, i);
        writeCharacter(console, i < line.text.size() ? static_cast<std::uint8_t>(line.text[i]) : ' ');
    }
    placeCursor(console, line, line.cursor);
}

// The cursor mark, drawn by exclusive-or while a key is awaited and removed
// by drawing it again, whatever ends the wait.
struct CursorMark {
    Console& console;
    ScreenPosition at;
    std::uint8_t mark;
    CursorMark(Console& c, const InputLine& line)
        : console(c), at(positionOf(line, line.cursor)), mark(line.insertMode ? InsertMark : OverwriteMark) {
        xorCharacter(console, at.row, at.column, mark);
    }
    ~CursorMark() { xorCharacter(console, at.row, at.column, mark); }
    CursorMark(const CursorMark&) = delete;
    CursorMark& operator=(const CursorMark&) = delete;
};

Key waitWithMark(Console& console, const InputLine& line) {
    const CursorMark mark(console, line);
    return waitKeystroke(console);
}

// Keys that put their character into the line.
bool isTypedCharacter(Key key) {
    if (isExtended(key)) return false;
    const std::uint8_t c = key.character;
    if (c >= 32) return true;
    constexpr std::string_view controls = "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a";
    return controls.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isWordCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

enum class Action {
    Enter,
    Left,
    Right,
    Home,
    End,
    WordLeft,
    WordRight,
    EraseAll,
    EraseToEnd,
    LineFeed,
    Stop,
    Backspace,
    Delete,
    Tab,
    ToggleInsert,
    Refuse,
    Ignore
};

bool setsOverwrite(Action action) {
    switch (action) {
    case Action::Enter:
    case Action::Left:
    case Action::Right:
    case Action::Home:
    case Action::End:
    case Action::WordLeft:
    case Action::WordRight:
    case Action::EraseAll:
    case Action::EraseToEnd:
    case Action::LineFeed:
    case Action::Stop: return true;
    default: return false;
    }
}

Action extendedAction(std::uint8_t scan) {
    namespace S = ScanCode;
    switch (scan) {
    case S::Left: return Action::Left;
    case S::Right: return Action::Right;
    case S::Home: return Action::Home;
    case S::End: return Action::End;
    case S::CtrlLeft: return Action::WordLeft;
    case S::CtrlRight: return Action::WordRight;
    case S::CtrlEnd: return Action::EraseToEnd;
    case S::Delete: return Action::Delete;
    case S::Insert: return Action::ToggleInsert;
    case S::Up:
    case S::Down:
    case S::PageUp:
    case S::PageDown:
    case S::CtrlHome:
    case S::CtrlPageUp:
    case S::CtrlPageDown:
    case S::ShiftTab:
    case S::Ctrl2: return Action::Refuse;
    default: break;
    }
    // Alt+Q..P, Alt+A..L and Alt+Z..M, the rows of the keyboard.
    const bool altLetter = (scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50);
    const bool altDigit = scan >= S::Alt1 && scan <= S::Alt1 + 9;
    const bool modifiedF1ToF10 = scan >= S::ShiftF1 && scan <= S::AltF1 + 9;
    const bool modifiedF11F12 = scan >= S::ShiftF11 && scan <= S::AltF12;
    return altLetter || altDigit || modifiedF1ToF10 || modifiedF11F12 ? Action::Refuse : Action::Ignore;
}

// The action of a key that is not a typed character; a Ctrl letter acts as
// the key it stands for.
Action actionOf(Key key) {
    if (isExtended(key)) return extendedAction(key.scanCode);
    switch (key.character) {
    case 13: return Action::Enter;
    case 29: return Action::Left;      // Ctrl+]
    case 28: return Action::Right;     // Ctrl+backslash
    case 11: return Action::Home;      // Ctrl+K
    case 14: return Action::End;       // Ctrl+N
    case 2: return Action::WordLeft;   // Ctrl+B
    case 6: return Action::WordRight;  // Ctrl+F
    case 27:
    case 21: return Action::EraseAll;   // Esc, Ctrl+U
    case 5: return Action::EraseToEnd;  // Ctrl+E
    case 10: return Action::LineFeed;
    case 3: return Action::Stop;  // Ctrl+C
    case 8: return Action::Backspace;
    case 9: return Action::Tab;
    case 18: return Action::ToggleInsert;  // Ctrl+R
    case 7:
    case 12:
    case 30:
    case 31: return Action::Refuse;  // Ctrl+G, L, ^, _
    default: return Action::Ignore;  // Ctrl+T
    }
}

// Puts characters into the line at the cursor by the character rule, all or
// none: what would pass 255 characters is refused with one beep.
bool putCharacters(Console& console, InputLine& line, std::string_view characters) {
    const std::size_t length = line.insertMode ? line.text.size() + characters.size()
                                               : std::max(line.text.size(), line.cursor + characters.size());
    if (length > MaxLineLength) {
        beep(console);
        return false;
    }
    if (line.insertMode) {
        line.text.insert(line.cursor, characters);
    } else {
        line.text.replace(line.cursor, std::min(characters.size(), line.text.size() - line.cursor), characters);
    }
    line.cursor += characters.size();
    return true;
}

// Acts on one key other than a typed character; true at Enter.
bool actOnKey(Console& console, InputLine& line, Key key) {
    const Action action = actionOf(key);
    if (setsOverwrite(action)) line.insertMode = false;
    const std::size_t oldLength = line.text.size();
    std::size_t from = oldLength;  // first changed index
    std::string& text = line.text;
    switch (action) {
    case Action::Enter: return true;
    case Action::Stop: throw BreakStop{};
    case Action::Left:
        if (line.cursor > 0) --line.cursor;
        break;
    case Action::Right:
        if (line.cursor < text.size()) {
            ++line.cursor;
        } else {
            from = line.cursor;
            putCharacters(console, line, " ");
        }
        break;
    case Action::Home: line.cursor = 0; break;
    case Action::End: line.cursor = text.size(); break;
    case Action::WordLeft:
        while (line.cursor > 0 && !isWordCharacter(text[line.cursor - 1])) --line.cursor;
        while (line.cursor > 0 && isWordCharacter(text[line.cursor - 1])) --line.cursor;
        break;
    case Action::WordRight:
        while (line.cursor < text.size() && isWordCharacter(text[line.cursor])) ++line.cursor;
        while (line.cursor < text.size() && !isWordCharacter(text[line.cursor])) ++line.cursor;
        break;
    case Action::EraseAll:
        from = 0;
        text.clear();
        line.cursor = 0;
        break;
    case Action::EraseToEnd:
        from = line.cursor;
        text.erase(line.cursor);
        break;
    case Action::Backspace:
        if (line.cursor > 0) --line.cursor;
        if (line.cursor < text.size()) {
            from = line.cursor;
            text.erase(line.cursor, 1);
        }
        break;
    case Action::Delete:
        if (line.cursor < text.size()) {
            from = line.cursor;
            text.erase(line.cursor, 1);
        }
        break;
    case Action::Tab: {
        from = line.cursor;
        for (std::size_t blanks = 8 - line.cursor % 8; blanks > 0; --blanks)
            if (!putCharacters(console, line, " ")) break;
        break;
    }
    case Action::ToggleInsert: line.insertMode = !line.insertMode; break;
    case Action::Refuse: beep(console); break;
    case Action::LineFeed:
    case Action::Ignore: break;
    }
    redraw(console, line, from, oldLength);
    return false;
}

void editKeys(Console& console, InputLine& line) {
    std::optional<Key> held;  // taken while grouping, not yet acted on
    for (;;) {
        const Key key = held ? *std::exchange(held, std::nullopt) : waitWithMark(console, line);
        if (!isTypedCharacter(key)) {
            if (actOnKey(console, line, key)) return;
            continue;
        }
        std::string group(1, static_cast<char>(key.character));
        while (group.size() < GroupSize) {
            const std::optional<Key> next = takeWaitingKey(console);
            if (!next) break;
            if (!isTypedCharacter(*next)) {
                held = next;
                break;
            }
            group += static_cast<char>(next->character);
        }
        const std::size_t from = line.cursor, oldLength = line.text.size();
        if (putCharacters(console, line, group)) redraw(console, line, from, oldLength);
    }
}

using Rejection = std::vector<const char*>;  // messages, none when accepted

Rejection readNumber(const std::string& line, float& answer) {
    const NumberAnswer read = readNumberAnswer(line);
    answer = read.value;
    if (read.refusal == NumberRefusal::None) return {};
    if (read.refusal == NumberRefusal::RedoFromStart) return {"Redo from start"};
    return {refusalMessage(read.refusal), "Redo from start"};
}

Rejection readText(const std::string& line, std::string& answer) {
    std::size_t at = skipBlanks(line, 0);
    if (at < line.size() && line[at] == '"') {
        const std::size_t close = line.find('"', at + 1);
        if (close == std::string::npos) {
            answer = line.substr(at + 1);
            at = line.size();
        } else {
            answer = line.substr(at + 1, close - at - 1);
            at = skipBlanks(line, close + 1);
        }
    } else {
        const std::size_t end = std::min(line.find(',', at), line.size());
        answer = line.substr(at, end - at);
        while (!answer.empty() && answer.back() == ' ') answer.pop_back();
        at = end;
    }
    if (at != line.size()) return {"Redo from start"};
    return {};
}

// Prompt, "? ", one edited line, the cursor to the row below; again after
// the rejection's messages until the line is read.
template <typename Answer>
Answer ask(Console& console, const std::string& prompt, Rejection (*read)(const std::string&, Answer&)) {
    for (;;) {
        writeText(console, prompt);
        writeText(console, "? ");
        const std::string line = editLine(console);
        lineEnd(console);
        Answer answer{};
        const Rejection rejection = read(line, answer);
        if (rejection.empty()) return answer;
        for (const char* message : rejection) {
            lineEnd(console);
            writeText(console, message);
        }
        lineEnd(console);
    }
}

}  // namespace

float promptNumber(Console& console, const std::string& prompt) { return ask<float>(console, prompt, readNumber); }

std::string promptText(Console& console, const std::string& prompt) {
    return ask<std::string>(console, prompt, readText);
}

std::string editLine(Console& console) {
    if (console.cursorColumn > TextColumns) lineEnd(console);
    InputLine line;
    line.anchorRow = console.cursorRow;
    line.anchorColumn = console.cursorColumn;
    try {
        editKeys(console, line);
    } catch (const BreakStop&) {
        // "*Break*" is written right after the typed text. The stop is under
        // way, so the request is spent: the cursor may move without it.
        clearBreakRequest();
        placeCursor(console, line, line.text.size());
        throw;
    }
    return line.text;
}
