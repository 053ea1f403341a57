/*
 * Replays the renderer's bytes into a grid of cells and records what it does not accept. Bytes
 * enter through feed, which gathers escape sequences and UTF-8 characters in pending_, so they may
 * be split between calls, and hands whole ones to designate, control, sequence or text. These
 * share the cursor, the scroll region and the current colours, which text and erase stamp into the
 * cells. A fault does not stop the replay, so a test has to look at the faults as well as at the
 * cells.
 */
#include "tests/support/virtualterminal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontends/shared/cp437.h"

namespace {

// Colours as SGR names them, apart by kind: 0 the default, then 24-bit,
// 256-colour and 16-colour codes.
constexpr std::uint32_t Rgb = 1u << 24, Indexed = 2u << 24, Basic = 3u << 24;

// The appended semicolon closes the last value, so even empty parameters give one entry and
// values[0] can be read without a check. A missing number is -1: "5;;12" gives 5, -1, 12.
std::vector<int> numbers(const std::string& parameters) {
    std::vector<int> values;
    int value = -1;
    for (const char c : parameters + ';') {
        if (c == ';') {
            values.push_back(value);
            value = -1;
        } else {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
        }
    }
    return values;
}

// Zero counts as missing too, as terminals read the count of a move: CSI 0 A goes up one row.
int orDefault(const std::vector<int>& values, std::size_t index, int fallback) {
    return index < values.size() && values[index] > 0 ? values[index] : fallback;
}

}  // namespace

VirtualTerminal::VirtualTerminal(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)), bottom_(rows - 1) {}

void VirtualTerminal::fault(const std::string& what) { faults_.push_back(what); }

void VirtualTerminal::feed(const std::string& bytes) {
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (!pending_.empty() && pending_[0] == '\x1b') {
            pending_ += byte;
            if (pending_[1] == '(') {
                if (pending_.size() == 3) designate(byte);
            } else if (pending_.size() == 2 && b != '[') {
                fault("ESC " + std::string(1, byte));
                pending_.clear();
            } else if (pending_.size() > 2 && b >= 0x40 && b <= 0x7E) {
                // '[' itself, 0x5B, lies in the range of final bytes; the size test above keeps it
                // from ending the sequence. For ESC [12;5H pending_ holds 7 bytes, and substr(2,
                // 4) leaves "12;5".
                sequence(pending_.substr(2, pending_.size() - 3), byte);
                pending_.clear();
            }
            continue;
        }
        if (b >= 0x80) {  // UTF-8
            pending_ += byte;
            const auto lead = static_cast<unsigned char>(pending_[0]);
            // The lead byte gives the length. For E2 94 80 it is 3, the mask 0x7F >> 3 is 0x0F,
            // and the parts 2, 0x14 and 0 shift together to 0x2500, a horizontal line.
            const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            if (pending_.size() < length) continue;
            char32_t symbol = lead & (0x7F >> length);
            for (std::size_t i = 1; i < length; ++i) symbol = symbol << 6 | (pending_[i] & 0x3F);
            pending_.clear();
            text(symbol);
            continue;
        }
        if (!pending_.empty()) {
            fault("a UTF-8 character cut short");
            pending_.clear();
        }
        if (b == 0x1b)
            pending_ = "\x1b";
        else if (b < 0x20)
            control(b);
        else
            text(b);
    }
}

// G0's character set: ESC ( 0 the line drawing, ESC ( B ASCII.
void VirtualTerminal::designate(char set) {
    pending_.clear();
    if (set == '0' || set == 'B')
        lineDrawing_ = set == '0';
    else
        fault("ESC ( " + std::string(1, set));
}

void VirtualTerminal::control(char32_t c) {
    switch (c) {
    case '\r': column_ = 0; break;
    case '\n':
        column_ = std::min(column_, columns_ - 1);  // a pending wrap is dropped
        // Only a line feed on the region's last row scrolls; below the region the cursor steps
        // down and stops at the foot of the screen.
        if (row_ == bottom_)
            scrollUp(1);
        else if (row_ < rows_ - 1)
            ++row_;
        break;
    case '\b':
        if (column_ == columns_) fault("BS with a wrap pending");
        column_ = std::max(0, column_ - 1);
        break;
    default: fault("control " + std::to_string(static_cast<int>(c)));
    }
}

void VirtualTerminal::sequence(const std::string& parameters, char final) {
    // These parameters are not plain numbers, so they must be dealt with before the split.
    if (!parameters.empty() && parameters[0] == '?') {
        if (parameters != "?2026") fault("private mode " + parameters);
        return;
    }
    const std::vector<int> values = numbers(parameters);
    const int n = orDefault(values, 0, 1);
    // With a wrap pending column_ is one past the last column, no certain start for a sideways
    // move. That is noted, and the move is still made.
    const auto relative = [this](const char* name) {
        if (column_ == columns_) fault(std::string(name) + " with a wrap pending");
    };
    switch (final) {
    case 'H':
        row_ = std::clamp(orDefault(values, 0, 1) - 1, 0, rows_ - 1);
        column_ = std::clamp(orDefault(values, 1, 1) - 1, 0, columns_ - 1);
        return;
    case 'G': column_ = std::clamp(n - 1, 0, columns_ - 1); return;
    case 'A':
        column_ = std::min(column_, columns_ - 1);
        row_ = std::max(row_ - n, 0);
        return;
    case 'B':
        column_ = std::min(column_, columns_ - 1);
        row_ = std::min(row_ + n, rows_ - 1);
        return;
    case 'C':
        relative("CUF");
        column_ = std::min(column_ + n, columns_ - 1);
        return;
    case 'D':
        relative("CUB");
        column_ = std::max(column_ - n, 0);
        return;
    case 'J':
        if (values[0] != 2) fault("ED " + parameters);
        for (int r = 0; r < rows_; ++r) erase(r, 0, columns_);
        return;
    case 'K':
        if (values[0] > 0) fault("EL " + parameters);
        erase(row_, std::min(column_, columns_ - 1), columns_);
        return;
    case 'X': {
        const int from = std::min(column_, columns_ - 1);
        erase(row_, from, std::min(from + n, columns_));
        return;
    }
    case 'r':
        // Rows come counted from 1 and are kept from 0: "5;20" on 25 rows gives top_ 4 and bottom_
        // 19. A bottom above the top is raised to it, so the region has at least one row.
        top_ = std::clamp(orDefault(values, 0, 1) - 1, 0, rows_ - 1);
        bottom_ = std::clamp(orDefault(values, 1, rows_) - 1, top_, rows_ - 1);
        row_ = column_ = 0;
        return;
    case 'S': scrollUp(n); return;
    case 'm': selectGraphics(values); return;
    default: fault("CSI " + parameters + final);
    }
}

void VirtualTerminal::selectGraphics(const std::vector<int>& parameters) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // SGR without parameters arrives as a single -1 and so becomes 0, the reset.
        const int p = std::max(parameters[i], 0);
        // Reads the operands behind 38 or 48 and moves i to the last of them, so the loop goes on
        // after the colour: 38;5;196 gives Indexed | 196 with i two further on. When operands are
        // missing, i jumps to the end and the rest of the sequence is dropped.
        const auto extended = [&]() -> std::uint32_t {
            if (i + 2 < parameters.size() && parameters[i + 1] == 5) {
                i += 2;
                return Indexed | static_cast<std::uint32_t>(parameters[i]);
            }
            if (i + 4 < parameters.size() && parameters[i + 1] == 2) {
                const auto channel = [&](std::size_t k) { return static_cast<std::uint32_t>(parameters[i + k]); };
                const std::uint32_t rgb = channel(2) << 16 | channel(3) << 8 | channel(4);
                i += 4;
                return Rgb | rgb;
            }
            fault("an extended colour cut short");
            i = parameters.size();
            return 0;
        };
        if (p == 0) {
            foreground_ = background_ = 0;
            bold_ = underlined_ = false;
        } else if (p == 1) {
            bold_ = true;
        } else if (p == 22) {
            bold_ = false;
        } else if (p == 4) {
            underlined_ = true;
        } else if (p == 24) {
            underlined_ = false;
        } else if (p >= 30 && p <= 37) {
            foreground_ = Basic | static_cast<std::uint32_t>(p - 30);
        } else if (p >= 40 && p <= 47) {
            background_ = Basic | static_cast<std::uint32_t>(p - 40);
        } else if (p == 38) {
            foreground_ = extended();
        } else if (p == 48) {
            background_ = extended();
        } else {
            fault("SGR " + std::to_string(p));
        }
    }
}

void VirtualTerminal::text(char32_t symbol) {
    // Nothing wraps here: the character is dropped and the cursor stays until the renderer moves
    // it.
    if (column_ == columns_) {
        fault("text with a wrap pending");
        return;
    }
    if (lineDrawing_ && symbol >= 0x5F && symbol <= 0x7E) {  // the set's own; ASCII below them
        // The letters of the lines and corners; the set's others are never sent.
        static constexpr char letters[] = "jklmnqtuvwx";
        static constexpr char32_t lines[] = U"┘┐┌└┼─├┤┴┬│";
        const char* letter = std::strchr(letters, static_cast<char>(symbol));
        if (!letter) {
            fault("line drawing of " + std::to_string(static_cast<int>(symbol)));
            return;
        }
        symbol = lines[letter - letters];
    }
    // Bold brightens the 16 colours' foreground, as the Linux console shows it.
    const bool brighten = bold_ && (foreground_ & 0xFF000000u) == Basic;
    // Bold is worked in at writing, so it may come before or after the colour code: 31 gives Basic
    // | 1, stored as Basic | 9 while bold. Foregrounds of the other kinds stay as they are.
    cells_[static_cast<std::size_t>(row_ * columns_ + column_)] =
        Cell{symbol, brighten ? foreground_ + 8 : foreground_, background_, underlined_};
    ++column_;
}

void VirtualTerminal::erase(int row, int from, int to) {
    for (int c = from; c < to; ++c) cells_[static_cast<std::size_t>(row * columns_ + c)] = Cell{U' ', 0, background_};
}

// Copies downwards through the region, each row from one further down that is not yet overwritten.
// Rows whose source would lie below the region become blank in the current background.
void VirtualTerminal::scrollUp(int count) {
    for (int r = top_; r <= bottom_; ++r) {
        const int from = r + count;
        for (int c = 0; c < columns_; ++c)
            cells_[static_cast<std::size_t>(r * columns_ + c)] =
                from <= bottom_ ? cells_[static_cast<std::size_t>(from * columns_ + c)] : Cell{U' ', 0, background_};
    }
}

namespace {

// A full block shows its foreground as a space shows its background.
VirtualTerminal::Cell seen(VirtualTerminal::Cell cell) {
    // An underline is drawn in the foreground colour, which therefore shows even on a space.
    if (cell.underlined) return cell;
    if (cell.symbol == U'\u2588') cell = {U' ', 0, cell.foreground};
    if (cell.symbol == U' ') cell.foreground = 0;
    return cell;
}

}  // namespace

bool VirtualTerminal::looksAlike(const Cell& a, const Cell& b) { return seen(a) == seen(b); }

// Colours follow each symbol in hexadecimal, 0 where the symbol hides one: a 16-colour red A on
// the default background reads A(3000001/0).
std::string VirtualTerminal::describeRow(int row) const {
    std::string text;
    for (int c = 0; c < columns_; ++c) {
        const Cell& cell = at(row, c);
        appendUtf8(text, cell.symbol);
        char colours[32];
        std::snprintf(colours, sizeof colours, "(%x/%x%s)", cell.symbol == U' ' ? 0u : cell.foreground,
                      cell.symbol == U'\u2588' ? 0u : cell.background, cell.underlined ? "_" : "");
        text += colours;
    }
    return text;
}
