#include "frontends/terminal/terminalrenderer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "console/console.h"
#include "frontends/shared/cp437.h"  // for appendUtf8

namespace {

constexpr char32_t FullBlock = U'\u2588';
// Cost, in cells of output, of a scroll's set-up beside the rows it repaints:
// the scrolling region, the scroll and the region's reset, about 16 bytes.
constexpr int ScrollOverheadCells = 16;
// Below this many changed cells a scroll cannot pay for itself.
constexpr int ScrollWorthCells = 2 * TerminalColumns;
// Scrolls farther than this are not tried: the screens scroll a line or a
// few at a time, and each shift tried compares the whole frame.
constexpr int MaxScrollRows = 8;
// A run of one colour this long or longer is sent as spaces on a background
// set for it: a shorter one costs less as full blocks in the colour on show.
constexpr int MinBlankRun = 4;
// Cost, in cells of output, of erasing the whole screen in one colour (its
// colour, the erase, the colours set again after it): fewer changed cells
// are cheaper repainted.
constexpr int ScreenEraseCostCells = 40;
// The kernel hands a write to the terminal in pieces of 2048 bytes: a frame
// no longer than that arrives whole and is drawn at once without the
// synchronized-output markers; a longer one goes between them.
constexpr std::size_t WholeWriteBytes = 2048;

bool isSolid(const TerminalCell& cell) { return cell.symbol == U' ' && cell.foreground == cell.background; }

constexpr std::uint32_t Black = 0x000000;

// Code page 437's lines and corners, 0xB3 to 0xDA, as the letters of the
// alternate character set's single lines: double ones are drawn single.
constexpr char LineLetters[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(sizeof LineLetters - 1 == 0xDA - 0xB3 + 1);
// Its accented letters, 0x80 to 0xA5, without their accents.
constexpr char PlainLetters[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
static_assert(sizeof PlainLetters - 1 == 0xA5 - 0x80 + 1);

// The letter of the alternate character set that draws `symbol`, 0 for none.
char lineLetter(char32_t symbol) {
    const int code = symbol < 0x80 ? -1 : unicodeToCp437(symbol);
    return code >= 0xB3 && code <= 0xDA ? LineLetters[code - 0xB3] : '\0';
}

// ASCII for a symbol other than a line: '?' for what has no likeness there.
char plainSymbol(char32_t symbol) {
    if (symbol < 0x80) return static_cast<char>(symbol);
    const int code = unicodeToCp437(symbol);
    return code >= 0x80 && code <= 0xA5 ? PlainLetters[code - 0x80] : '?';
}

// Most symbols sent are ASCII: one byte, without the call. A terminal
// without UTF-8 switches to its line drawing for lines and back for the rest.
void appendSymbol(TerminalScreen& screen, std::string& out, char32_t symbol) {
    if (screen.characters == TerminalCharacters::Utf8) {
        if (symbol < 0x80)
            out += static_cast<char>(symbol);
        else
            appendUtf8(out, symbol);
        return;
    }
    const char letter = lineLetter(symbol);
    if ((letter != 0) != screen.lineDrawing) {
        out += letter ? "\x1b(0" : "\x1b(B";
        screen.lineDrawing = letter != 0;
    }
    out += letter ? letter : plainSymbol(symbol);
}

// How much of its cell each of the block elements U+2580..U+259F covers, in eighths.
constexpr std::uint8_t BlockCoverage[32] = {4, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1,
                                            4, 2, 4, 6, 1, 1, 2, 2, 2, 6, 4, 6, 6, 2, 4, 6};

// A block as what ASCII has nearest: a space (nothing covered), '#' (half,
// ties included) or the full block (a cell of the foreground's colour).
CellLook asciiLook(CellLook look) {
    if (look.symbol < U'\u2580' || look.symbol > U'\u259F') return look;
    const int eighths = BlockCoverage[look.symbol - U'\u2580'];
    look.symbol = eighths < 2 ? U' ' : eighths > 6 ? FullBlock : U'#';
    return look;
}

// A control sequence's few bytes, built on the stack: cursor moves are
// worked out for nearly every cell sent.
struct EscapeBytes {
    char bytes[16];
    std::size_t size = 0;
    void add(char c) { bytes[size++] = c; }
    void add(const char* text) {
        while (*text) add(*text++);
    }
    void add(int count, char c) {
        for (int i = 0; i < count; ++i) add(c);
    }
    void addNumber(int n) {
        if (n >= 10) addNumber(n / 10);
        add(static_cast<char>('0' + n % 10));
    }
    void csi(int n, char final) {
        add("\x1b[");
        addNumber(n);
        add(final);
    }
    void add(const EscapeBytes& other) {
        for (std::size_t i = 0; i < other.size; ++i) add(other.bytes[i]);
    }
    void appendTo(std::string& out) const { out.append(bytes, size); }
};

void verticalMove(int from, int to, EscapeBytes& move) {
    const int n = to - from;
    if (n > 0) {
        if (n <= 3)
            move.add(n, '\n');
        else
            move.csi(n, 'B');
    } else if (n == -1) {
        move.add("\x1b[A");
    } else if (n < 0) {
        move.csi(-n, 'A');
    }
}

// `from` is 80 when the last column was just written: the terminal may then
// hold its cursor there with a wrap pending, so only absolute moves are safe.
// `left` is the grid's first column on the terminal.
void horizontalMove(int from, int to, int left, EscapeBytes& move) {
    if (from == to) return;
    EscapeBytes best;
    if (to + left == 0)
        best.add('\r');
    else
        best.csi(to + left + 1, 'G');
    if (from < TerminalColumns) {
        const int n = to - from;
        EscapeBytes relative;
        if (n < 0) {
            if (n >= -3)
                relative.add(-n, '\b');
            else
                relative.csi(-n, 'D');
        } else if (n == 1) {
            relative.add("\x1b[C");
        } else {
            relative.csi(n, 'C');
        }
        if (relative.size < best.size) best = relative;
    }
    move.add(best);
}

EscapeBytes cursorMove(const TerminalScreen& screen, int row, int column) {
    EscapeBytes best;
    if (screen.cursorRow == row && screen.cursorColumn == column) return best;
    const int terminalRow = row + screen.top, terminalColumn = column + screen.left;
    best.add("\x1b[");
    if (terminalRow > 0 || terminalColumn > 0) {
        best.addNumber(terminalRow + 1);
        if (terminalColumn > 0) {
            best.add(';');
            best.addNumber(terminalColumn + 1);
        }
    }
    best.add('H');
    if (screen.cursorRow >= 0 && screen.cursorColumn >= 0) {
        EscapeBytes relative;
        horizontalMove(screen.cursorColumn, column, screen.left, relative);
        verticalMove(screen.cursorRow, row, relative);
        if (relative.size < best.size) best = relative;
    }
    return best;
}

int channel(std::uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }

int distanceSquared(std::uint32_t a, std::uint32_t b) {
    int total = 0;
    for (int shift = 0; shift < 24; shift += 8)
        total += (channel(a, shift) - channel(b, shift)) * (channel(a, shift) - channel(b, shift));
    return total;
}

// xterm's 256 colours past the first 16 (which each terminal sets as it
// likes): the 6 x 6 x 6 cube from 16, then 24 greys from 232, 8 to 238 in
// steps of 10.
constexpr int CubeFirst = 16, GreyFirst = 232, GreyCount = 24, GreyStart = 8, GreyStep = 10;

// The nearest of those.
int nearest256(std::uint32_t rgb) {
    static constexpr int levels[] = {0, 95, 135, 175, 215, 255};
    const auto nearestLevel = [](int value) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (std::abs(levels[i] - value) < std::abs(levels[best] - value)) best = i;
        return best;
    };
    const int r = nearestLevel(channel(rgb, 16)), g = nearestLevel(channel(rgb, 8)), b = nearestLevel(channel(rgb, 0));
    const auto level = [](int i) { return static_cast<std::uint32_t>(levels[i]); };
    int best = CubeFirst + 36 * r + 6 * g + b;
    int bestDistance = distanceSquared(rgb, level(r) << 16 | level(g) << 8 | level(b));
    for (int grey = 0; grey < GreyCount; ++grey) {
        const auto value = static_cast<std::uint32_t>(GreyStart + GreyStep * grey);
        if (const int d = distanceSquared(rgb, value << 16 | value << 8 | value); d < bestDistance) {
            bestDistance = d;
            best = GreyFirst + grey;
        }
    }
    return best;
}

// The Linux console's colours in the order of their codes (30..37, bright
// ones with bold), as its default palette shows them.
constexpr std::uint32_t consoleColours[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                              0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                              0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

// Backgrounds have only the first 8.
int nearestConsoleColour(std::uint32_t rgb, bool background) {
    int best = 0;
    for (int i = 1; i < (background ? 8 : 16); ++i)
        if (distanceSquared(rgb, consoleColours[i]) < distanceSquared(rgb, consoleColours[best])) best = i;
    return best;
}

// The parameters of an SGR that sets the colour.
void appendNumber(std::string& out, int n) {
    char digits[12];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    out.append(digits, end);
}

int cachedNearest256(Nearest256Cache& cache, std::uint32_t rgb) {
    for (const auto& [colour, code] : cache.recent)
        if (code && colour == rgb) return code;
    const int code = nearest256(rgb);  // never 0: the cube and greys start at 16
    cache.recent[cache.next] = {rgb, code};
    cache.next = (cache.next + 1) % cache.recent.size();
    return code;
}

void appendColour(std::string& out, TerminalScreen& screen, std::uint32_t rgb, bool background) {
    switch (screen.colours) {
    case TerminalColours::TrueColour:
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, channel(rgb, 16));
        out += ';';
        appendNumber(out, channel(rgb, 8));
        out += ';';
        appendNumber(out, channel(rgb, 0));
        return;
    case TerminalColours::Palette256:
        out += background ? "48;5;" : "38;5;";
        appendNumber(out, cachedNearest256(screen.nearest, rgb));
        return;
    case TerminalColours::Console16: {
        const int colour = nearestConsoleColour(rgb, background);
        out += background ? "4" : colour >= 8 ? "1;3" : "22;3";
        appendNumber(out, background ? colour : colour % 8);
        return;
    }
    }
}

// Whether a terminal has the full block: one without UTF-8 has not.
bool hasFullBlock(const TerminalScreen& screen) { return screen.characters == TerminalCharacters::Utf8; }

// Whether a colour can be a background: on the Linux console the bright
// ones cannot, and a cell of such a colour is a full block in it (where
// there is none, the nearest background).
bool showsAsBackground(const TerminalScreen& screen, std::uint32_t colour) {
    return screen.colours != TerminalColours::Console16 || nearestConsoleColour(colour, false) < 8 ||
           !hasFullBlock(screen);
}

// A one-colour cell sent as a space on its background.
bool isBlank(const TerminalScreen& screen, const TerminalCell& cell) {
    return isSolid(cell) && showsAsBackground(screen, cell.background);
}

// The cell in the colours already in force: a one-colour cell is a space on
// the background, or a full block in the foreground.
bool appendInCurrentColours(TerminalScreen& screen, const TerminalCell& cell, std::string& out) {
    if (isSolid(cell)) {
        if (isBlank(screen, cell) && screen.backgroundKnown && screen.background == cell.background) {
            out += ' ';
            return true;
        }
        if (hasFullBlock(screen) && screen.foregroundKnown && screen.foreground == cell.background) {
            appendUtf8(out, FullBlock);
            return true;
        }
        return false;
    }
    if (!cell.underlined && screen.foregroundKnown && screen.backgroundKnown && screen.foreground == cell.foreground &&
        screen.background == cell.background) {
        appendSymbol(screen, out, cell.symbol);
        return true;
    }
    return false;
}

// Cells from `index` on its row that are to be sent and equal to it.
int runLength(const TerminalScreen& screen, const std::vector<TerminalCell>& frame, std::size_t index) {
    const std::size_t rowEnd = (index / TerminalColumns + 1) * TerminalColumns;
    int length = 0;
    for (std::size_t i = index; i < rowEnd && frame[i] == frame[index] && !(screen.cells[i] == frame[i]); ++i) ++length;
    return length;
}

void appendCell(TerminalScreen& screen, const std::vector<TerminalCell>& frame, std::size_t index, std::string& out) {
    const TerminalCell& cell = frame[index];
    // A run of one colour is sent as spaces on that background, so that the
    // terminal's text reads as blanks; a short one may use the full block.
    const bool blank = isBlank(screen, cell);
    const bool blanksOnBackground = blank && !(screen.backgroundKnown && screen.background == cell.background) &&
                                    runLength(screen, frame, index) >= MinBlankRun;
    if (!blanksOnBackground && appendInCurrentColours(screen, cell, out)) return;
    const bool block = isSolid(cell) && !blank;
    const std::uint32_t foreground = block ? cell.background : cell.foreground;
    const bool setForeground = !blank && !(screen.foregroundKnown && screen.foreground == foreground);
    const bool setBackground = !block && !(screen.backgroundKnown && screen.background == cell.background);
    out += "\x1b[";
    bool first = true;
    const auto separate = [&out, &first] {
        if (!first) out += ';';
        first = false;
    };
    if (cell.underlined) {
        separate();
        out += '4';
    }
    if (setForeground) {
        separate();
        appendColour(out, screen, foreground, false);
        screen.foregroundKnown = true;
        screen.foreground = foreground;
    }
    if (setBackground) {
        separate();
        appendColour(out, screen, cell.background, true);
        screen.backgroundKnown = true;
        screen.background = cell.background;
    }
    out += 'm';
    if (blank)
        out += ' ';
    else
        appendSymbol(screen, out, block ? FullBlock : cell.symbol);
    // Underlining stays on this one cell: erases and other cells go without it.
    if (cell.underlined) out += "\x1b[24m";
}

// Moves to (row, column), or rewrites the unchanged cells before it on the
// same row when that is shorter than the move.
void moveTo(TerminalScreen& screen, const std::vector<TerminalCell>& frame, int row, int column, std::string& out) {
    if (screen.cursorRow == row && screen.cursorColumn == column) return;  // cells sent one after another
    const EscapeBytes move = cursorMove(screen, row, column);
    bool rewritten = false;
    const bool lineDrawing = screen.lineDrawing;  // as the move leaves it
    if (screen.cursorRow == row && screen.cursorColumn >= 0 && screen.cursorColumn < column) {
        std::string gap;
        int c = screen.cursorColumn;
        for (; c < column && gap.size() <= move.size; ++c)
            if (!appendInCurrentColours(screen, frame[cellIndex(row, c)], gap)) break;
        rewritten = c == column && gap.size() <= move.size;
        if (rewritten) out += gap;
    }
    if (!rewritten) {
        move.appendTo(out);
        screen.lineDrawing = lineDrawing;
    }
    screen.cursorRow = row;
    screen.cursorColumn = column;
}

bool rowsEqual(const std::vector<TerminalCell>& a, int rowA, const std::vector<TerminalCell>& b, int rowB) {
    return std::memcmp(&a[cellIndex(rowA, 0)], &b[cellIndex(rowB, 0)], TerminalColumns * sizeof(TerminalCell)) == 0;
}

// Sets the background for an erase, which fills with it (terminals erase in
// the current background colour).
void setBackground(TerminalScreen& screen, std::uint32_t colour, std::string& out) {
    if (screen.backgroundKnown && screen.background == colour) return;
    out += "\x1b[";
    appendColour(out, screen, colour, true);
    out += 'm';
    screen.backgroundKnown = true;
    screen.background = colour;
}

// When a block of rows moved up (the text window scrolled), lets the
// terminal move it: the rows that came in at its bottom are then unknown.
// True when it scrolled.
bool scrollIfCheaper(TerminalScreen& screen, const std::vector<TerminalCell>& frame, const std::vector<int>& changed,
                     std::string& out) {
    const int rows = screen.rows;
    const int total = std::accumulate(changed.begin(), changed.end(), 0);
    if (total < ScrollWorthCells) return false;

    int bestSaving = 0, bestTop = 0, bestLength = 0, bestShift = 0;
    for (int shift = 1; shift <= MaxScrollRows && shift < rows; ++shift) {
        int top = 0;
        for (int r = 0; r <= rows - shift; ++r) {
            if (r < rows - shift && rowsEqual(frame, r, screen.cells, r + shift)) continue;
            const int length = r - top;
            if (length > 0) {
                int without = 0;
                for (int k = top; k < r + shift; ++k) without += changed[static_cast<std::size_t>(k)];
                const int saving = without - shift * TerminalColumns - ScrollOverheadCells;
                if (saving > bestSaving) {
                    bestSaving = saving;
                    bestTop = top;
                    bestLength = length;
                    bestShift = shift;
                }
            }
            top = r + 1;
        }
    }
    if (bestShift == 0) return false;

    const int bottom = bestTop + bestLength + bestShift - 1;
    // The rows that come in are erased from margin to margin.
    if (screen.margin) setBackground(screen, Black, out);
    out += "\x1b[" + std::to_string(bestTop + screen.top + 1) + ";" + std::to_string(bottom + screen.top + 1) + "r";
    EscapeBytes scroll;
    if (bestShift == 1)
        scroll.add("\x1b[S");
    else
        scroll.csi(bestShift, 'S');
    scroll.appendTo(out);
    out += "\x1b[r";  // margins back to the whole screen; both moves home the cursor
    const bool homeInGrid = screen.top == 0 && screen.left == 0;
    screen.cursorRow = screen.cursorColumn = homeInGrid ? 0 : -1;
    const auto rowStart = [&](int r) {
        return screen.cells.begin() + static_cast<std::ptrdiff_t>(r) * TerminalColumns;
    };
    std::copy(rowStart(bestTop + bestShift), rowStart(bottom + 1), rowStart(bestTop));
    std::fill(rowStart(bestTop + bestLength), rowStart(bottom + 1), TerminalCell{});
    return true;
}

// When most of the screen turns to one colour (a new screen on a new
// background), erases it all in that colour first; `changed` then counts
// the cells of each row still to send.
void eraseScreenIfCheaper(TerminalScreen& screen, const std::vector<TerminalCell>& frame, std::vector<int>& changed,
                          std::string& out) {
    if (screen.margin) return;  // it would erase the margin too
    if (std::accumulate(changed.begin(), changed.end(), 0) <= ScreenEraseCostCells) return;
    // Rows of one cell throughout, blank rows mostly, are counted whole.
    std::vector<bool> uniform(static_cast<std::size_t>(screen.rows));
    for (int r = 0; r < screen.rows; ++r) {
        const TerminalCell* row = &frame[cellIndex(r, 0)];
        uniform[static_cast<std::size_t>(r)] =
            std::memcmp(row, row + 1, (TerminalColumns - 1) * sizeof(TerminalCell)) == 0;
    }
    std::vector<std::pair<std::uint32_t, int>> counts;  // damaged one-colour cells per colour, in the order met
    std::size_t last = 0;                               // the entry of the cell before
    const auto count = [&counts, &last](std::uint32_t colour, int cells) {
        // Mostly the colour of the cell before.
        if (last >= counts.size() || counts[last].first != colour) {
            last = static_cast<std::size_t>(
                std::find_if(counts.begin(), counts.end(), [colour](const auto& c) { return c.first == colour; }) -
                counts.begin());
            if (last == counts.size()) counts.emplace_back(colour, 0);
        }
        counts[last].second += cells;
    };
    for (int r = 0; r < screen.rows; ++r) {
        const int damaged = changed[static_cast<std::size_t>(r)];
        if (!damaged) continue;
        if (uniform[static_cast<std::size_t>(r)]) {
            if (const TerminalCell& cell = frame[cellIndex(r, 0)]; isBlank(screen, cell))
                count(cell.background, damaged);
            continue;
        }
        for (int c = 0; c < TerminalColumns; ++c) {
            const std::size_t i = cellIndex(r, c);
            if (!(screen.cells[i] == frame[i]) && isBlank(screen, frame[i])) count(frame[i].background, 1);
        }
    }
    if (counts.empty()) return;
    const auto best = *std::max_element(counts.begin(), counts.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
    if (best.second <= ScreenEraseCostCells) return;
    const TerminalCell blank{U' ', best.first, best.first};
    int lost = 0;  // cells already right that the erase would spoil
    std::vector<int> afterErase(static_cast<std::size_t>(screen.rows));  // what each row would then have to change
    for (int r = 0; r < screen.rows; ++r) {
        int& left = afterErase[static_cast<std::size_t>(r)];
        if (uniform[static_cast<std::size_t>(r)]) {
            if (frame[cellIndex(r, 0)] == blank) continue;
            left = TerminalColumns;
            lost += TerminalColumns - changed[static_cast<std::size_t>(r)];
            continue;
        }
        for (int c = 0; c < TerminalColumns; ++c) {
            const std::size_t i = cellIndex(r, c);
            if (frame[i] == blank) continue;
            ++left;
            lost += screen.cells[i] == frame[i] ? 1 : 0;
        }
    }
    if (best.second - 2 * lost <= ScreenEraseCostCells) return;
    setBackground(screen, best.first, out);
    out += "\x1b[2J";  // the cursor stays where it is
    std::fill(screen.cells.begin(), screen.cells.end(), blank);
    changed = std::move(afterErase);
}

// At a one-colour cell to be sent: erases the run of that colour from the
// cursor (to the end of the row, or a count of cells) when that is shorter
// than sending it. The cursor stays. The end of the grid's row is the
// terminal's only without a margin.
bool eraseRun(TerminalScreen& screen, const std::vector<TerminalCell>& frame, std::size_t index, std::string& out) {
    const TerminalCell& cell = frame[index];
    if (!isBlank(screen, cell)) return false;
    const std::size_t rowEnd = (index / TerminalColumns + 1) * TerminalColumns;
    std::size_t end = index;
    int damaged = 0;
    for (; end < rowEnd && frame[end] == cell; ++end) damaged += screen.cells[end] == frame[end] ? 0 : 1;
    const int count = static_cast<int>(end - index);
    const bool toRowEnd = end == rowEnd && !screen.margin;
    EscapeBytes erase;
    if (toRowEnd)
        erase.add("\x1b[K");
    else
        erase.csi(count, 'X');
    // An erase short of the row's end is followed by a move past it.
    const std::size_t cost = erase.size + (toRowEnd ? 0 : 3);
    if (static_cast<std::size_t>(damaged) <= cost) return false;
    setBackground(screen, cell.background, out);
    erase.appendTo(out);
    std::fill(screen.cells.begin() + static_cast<std::ptrdiff_t>(index),
              screen.cells.begin() + static_cast<std::ptrdiff_t>(end), cell);
    return true;
}

}  // namespace

void forgetScreen(TerminalScreen& screen) {
    TerminalScreen forgotten;
    forgotten.colours = screen.colours;
    forgotten.characters = screen.characters;
    forgotten.top = screen.top;
    forgotten.left = screen.left;
    forgotten.margin = screen.margin;
    forgotten.nearest = screen.nearest;
    screen = std::move(forgotten);
}

void placeScreen(TerminalScreen& screen, int columns, int rows) {
    screen.left = std::max(0, (columns - TerminalColumns) / 2);
    screen.top = std::max(0, (rows - PictureRows) / 2);
    screen.margin = columns > TerminalColumns || rows > PictureRows;
    forgetScreen(screen);
}

TerminalCell resolveCell(const CellLook& look, const std::array<std::uint32_t, 16>& paletteRgb) {
    const std::uint32_t foreground = paletteRgb[look.foreground & 15];
    const std::uint32_t background = paletteRgb[look.background & 15];
    if (look.symbol == U' ' || foreground == background) return {U' ', background, background};
    if (look.symbol == FullBlock) return {U' ', foreground, foreground};
    return {look.symbol, foreground, background, look.underlined};
}

namespace {

TerminalCell resolveShown(const CellLook& look, const std::array<std::uint32_t, 16>& paletteRgb,
                          TerminalCharacters characters) {
    return resolveCell(characters == TerminalCharacters::Utf8 ? look : asciiLook(look), paletteRgb);
}

}  // namespace

std::vector<TerminalCell> terminalFrame(const std::vector<CellLook>& looks, const std::array<std::uint8_t, 16>& palette,
                                        TerminalCharacters characters) {
    const std::array<std::uint32_t, 16> rgb = paletteColours(palette);
    std::vector<TerminalCell> frame;
    frame.reserve(looks.size());
    for (const CellLook& look : looks) frame.push_back(resolveShown(look, rgb, characters));
    return frame;
}

namespace {

// The cells of each row of `frame` that differ from what `screen` shows;
// none known when `screen` has other rows.
std::vector<int> changedCells(const TerminalScreen& screen, const std::vector<TerminalCell>& frame) {
    if (screen.cells.size() != frame.size()) return {};  // another grid: nothing of it is known
    std::vector<int> changed(static_cast<std::size_t>(screen.rows), 0);
    for (int r = 0; r < screen.rows; ++r) {
        if (rowsEqual(screen.cells, r, frame, r)) continue;
        for (int c = 0; c < TerminalColumns; ++c) {
            const std::size_t i = cellIndex(r, c);
            changed[static_cast<std::size_t>(r)] += screen.cells[i] == frame[i] ? 0 : 1;
        }
    }
    return changed;
}

// The cells of `rows` (from 0) of a frame resolved again from `looks`;
// gives how many cells of each row changed.
std::vector<int> updateTerminalRows(std::vector<TerminalCell>& frame, const std::vector<CellLook>& looks,
                                    const std::array<std::uint8_t, 16>& palette, TerminalCharacters characters,
                                    const std::vector<int>& rows) {
    const std::array<std::uint32_t, 16> rgb = paletteColours(palette);
    std::vector<int> changed(frame.size() / TerminalColumns, 0);
    for (const int row : rows) {
        int& count = changed[static_cast<std::size_t>(row)];
        const std::size_t start = cellIndex(row, 0);
        // A row of one look, a blank row mostly, is resolved once, and left
        // alone when it shows that cell throughout already.
        const bool oneLook =
            std::memcmp(&looks[start], &looks[start + 1], (TerminalColumns - 1) * sizeof(CellLook)) == 0;
        if (oneLook) {
            const TerminalCell cell = resolveShown(looks[start], rgb, characters);
            if (frame[start] == cell &&
                std::memcmp(&frame[start], &frame[start + 1], (TerminalColumns - 1) * sizeof(TerminalCell)) == 0)
                continue;
            for (std::size_t i = start; i < start + TerminalColumns; ++i) {
                count += cell == frame[i] ? 0 : 1;
                frame[i] = cell;
            }
            continue;
        }
        // A look like the one before it (the blanks between words) is resolved alike.
        TerminalCell cell = resolveShown(looks[start], rgb, characters);
        for (std::size_t i = start; i < start + TerminalColumns; ++i) {
            if (i > start && std::memcmp(&looks[i], &looks[i - 1], sizeof(CellLook)) != 0)
                cell = resolveShown(looks[i], rgb, characters);
            count += cell == frame[i] ? 0 : 1;
            frame[i] = cell;
        }
    }
    return changed;
}

// renderFrame when `changedOfRows` counts the cells of each row that differ
// from the frame last rendered on `screen`.
std::string renderChanges(TerminalScreen& screen, const std::vector<TerminalCell>& frame,
                          const std::vector<int>& changedOfRows) {
    const int rows = static_cast<int>(frame.size()) / TerminalColumns;
    std::string out;
    out.reserve(WholeWriteBytes);  // most frames, without growing
    // A screen in an unknown state gets every cell sent, relying on nothing
    // the terminal holds; a known one may be scrolled and erased.
    const bool known = screen.rows == rows;
    std::vector<int> changed;
    if (known) {
        changed = changedOfRows;
        if (scrollIfCheaper(screen, frame, changed, out)) changed = changedCells(screen, frame);
        eraseScreenIfCheaper(screen, frame, changed, out);
    } else {
        out += "\x1b[0m";
        screen.rows = rows;
        screen.cells.assign(frame.size(), TerminalCell{});
        screen.foregroundKnown = screen.backgroundKnown = false;
        if (screen.margin) setBackground(screen, Black, out);
        out += "\x1b[2J";
        changed.assign(static_cast<std::size_t>(rows), TerminalColumns);
    }
    for (int r = 0; r < rows; ++r) {
        if (!changed[static_cast<std::size_t>(r)]) continue;
        for (int c = 0; c < TerminalColumns; ++c) {
            const std::size_t i = cellIndex(r, c);
            if (screen.cells[i] == frame[i]) continue;
            moveTo(screen, frame, r, c, out);
            if (known && eraseRun(screen, frame, i, out)) continue;
            appendCell(screen, frame, i, out);
            screen.cells[i] = frame[i];
            screen.cursorColumn = c + 1;
        }
    }
    // Text written between frames (a notice, the shell's after the end) is text.
    if (screen.lineDrawing) out += "\x1b(B";
    screen.lineDrawing = false;
    if (out.size() <= WholeWriteBytes) return out;
    return "\x1b[?2026h" + out + "\x1b[?2026l";
}

// renderChanges, then the terminal's cursor moved to the console's text cursor.
std::string renderConsoleFrame(TerminalScreen& screen, const std::vector<TerminalCell>& frame,
                               const std::vector<int>& changedOfRows, const Console& console) {
    std::string out = renderChanges(screen, frame, changedOfRows);
    const int row = console.cursorRow - 1, column = std::min(console.cursorColumn, TerminalColumns) - 1;
    if (out.empty() || row >= screen.rows) return out;
    cursorMove(screen, row, column).appendTo(out);
    screen.cursorRow = row;
    screen.cursorColumn = column;
    return out;
}

}  // namespace

std::string renderFrame(TerminalScreen& screen, const std::vector<TerminalCell>& frame) {
    return renderChanges(screen, frame, changedCells(screen, frame));
}

TerminalPainter::TerminalPainter(TerminalColours colours, TerminalCharacters characters)
    : cells_(CellReading{.codePageBlocksOnly = colours == TerminalColours::Console16, .insertMarkUnderlined = true}) {
    screen_.colours = colours;
    screen_.characters = characters;
}

void TerminalPainter::place(int columns, int rows) { placeScreen(screen_, columns, rows); }

std::string TerminalPainter::paint(const Console& console) {
    std::vector<int> drawnRows = cells_.update(console);
    if (frame_.size() != cells_.looks().size()) {  // another grid: the terminal shows nothing of it
        palette_ = console.palette;
        frame_ = terminalFrame(cells_.looks(), palette_, screen_.characters);
        return renderConsoleFrame(screen_, frame_, changedCells(screen_, frame_), console);
    }
    if (console.palette != palette_) {  // every cell may show other colours
        palette_ = console.palette;
        drawnRows.resize(static_cast<std::size_t>(cells_.rows()));
        std::iota(drawnRows.begin(), drawnRows.end(), 0);
    }
    const std::vector<int> changed =
        updateTerminalRows(frame_, cells_.looks(), palette_, screen_.characters, drawnRows);
    if (screen_.rows > 0 && std::all_of(changed.begin(), changed.end(), [](int count) { return count == 0; }))
        return {};  // drawn again, the same
    return renderConsoleFrame(screen_, frame_, changed, console);
}
