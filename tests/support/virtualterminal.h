#pragma once
// A terminal of its own for the terminal renderer's bytes: the grid a real
// one would show after them. It takes exactly what the renderer sends (the
// cursor moves CUP, CHA, CUU..CUF, CR, LF, BS; SGR with 24-bit, 256 and 16
// colours, bold and underline; ED 2, EL, ECH; a scroll region with SU; UTF-8
// text; the line drawing of the alternate character set, ESC ( 0 to ESC ( B;
// the synchronized-output markers, which change nothing) and notes
// anything else, or a move the renderer must not make, as a fault.
#include <cstdint>
#include <string>
#include <vector>

class VirtualTerminal {
public:
    // How a cell shows: what a person sees, not how it was sent.
    struct Cell {
        char32_t symbol = U' ';
        std::uint32_t foreground = 0;  // SGR colour, as colourCode gives it
        std::uint32_t background = 0;
        bool underlined = false;
        bool operator==(const Cell&) const = default;
    };

    VirtualTerminal(int rows, int columns);
    void feed(const std::string& bytes);

    // Row `row` (from 0) as text, each cell as what a person sees: its
    // symbol with the colours that show in it.
    std::string describeRow(int row) const;
    // Whether two cells look alike: a space shows only its background, a
    // full block only its foreground, as a space of that background does.
    static bool looksAlike(const Cell& a, const Cell& b);
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    bool lineDrawing() const { return lineDrawing_; }
    const Cell& at(int row, int column) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
    // What was not understood or not allowed, empty when all was.
    const std::vector<std::string>& faults() const { return faults_; }

private:
    void designate(char set);
    void control(char32_t c);
    void sequence(const std::string& parameters, char final);
    void selectGraphics(const std::vector<int>& parameters);
    void text(char32_t symbol);
    void erase(int row, int from, int to);  // columns from..to-1, in the current background
    void scrollUp(int count);
    void fault(const std::string& what);

    int rows_, columns_;
    std::vector<Cell> cells_;
    int row_ = 0, column_ = 0;  // column_ == columns_: the last column written, a wrap pending
    int top_ = 0, bottom_;      // the scroll region
    std::uint32_t foreground_ = 0, background_ = 0;
    bool bold_ = false, underlined_ = false;
    bool lineDrawing_ = false;  // G0 is the line drawing set
    std::vector<std::string> faults_;
    std::string pending_;  // an unfinished escape sequence or UTF-8 character
};
