#pragma once
// The items of a printed line, a text or a number each, and the text each
// is written as, on the screen, in a file or on standard output alike.
#include <string>
#include <utility>

enum class PrintSeparator { Adjacent, NextZone, EndOfLine };

struct PrintItem {
    bool isNumber = false;
    std::string text;
    float number = 0;
    PrintItem(const char* t) : text(t) {}
    PrintItem(std::string t) : text(std::move(t)) {}
    PrintItem(float n) : isNumber(true), number(n) {}
};

struct PrintEntry {
    PrintItem item;
    PrintSeparator separator;
};

// What a printed line writes for an item: a text as it is, a number as
// formatNumber gives it and a blank.
std::string itemText(const PrintItem& item);
