#pragma once
// The text of a number, and the reading of a number from text.
#include <cstddef>
#include <string>

// " 14.3", "-.5", " 1.234568E+07": a sign position and at most 7 digits.
std::string formatNumber(float value);
// The same without the blank that stands for a plus sign: "14.3", "-.5",
// "1.234568E+07".
std::string screenNumber(float value);
// Writes screenNumber's text from `out` on, which has room for
// ScreenNumberRoom characters; returns its end.
constexpr std::size_t ScreenNumberRoom = 15;
char* writeScreenNumber(char* out, float value);

struct NumberScan {
    double value = 0;
    std::size_t end = 0;     // just past the number and its type character
    char typeCharacter = 0;  // 0 (none), '#', '!', '%' or '&'
    bool wholeForm16 = false;
    bool wholeForm32 = false;
    bool tooLarge = false;
};

NumberScan scanNumber(const std::string& text, std::size_t start);
// False for a "%" on a number outside the 16-bit whole form, or a "&" outside
// the 32-bit one.
bool typeCharacterFits(const NumberScan& scan);
// Throws RunError 13 for a type character that does not fit the number.
double parseNumber(const std::string& text);

// The blanks the prompts pass over (space, tab, line feed): the index of the
// first other character from `at` on, or the text's size.
std::size_t skipBlanks(const std::string& text, std::size_t at);

// How the number prompt answers a line it cannot read; after any of them it
// says "Redo from start" and asks again.
enum class NumberRefusal { None, TypeMismatch, Overflow, RedoFromStart };
struct NumberAnswer {
    float value = 0;
    NumberRefusal refusal = NumberRefusal::None;
};
// The number prompt's reading of a whole typed line: one number, blanks
// around it, rounded to single precision.
NumberAnswer readNumberAnswer(const std::string& line);
// "Type mismatch", "Overflow", "Redo from start"; "" for None.
const char* refusalMessage(NumberRefusal refusal);
