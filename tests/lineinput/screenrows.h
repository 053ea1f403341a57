#pragma once
// Checking the text of consecutive screen rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/testconsole.h"

inline std::string withoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Rows from `firstRow` on show these texts (trailing blanks aside).
inline void expectRows(const Console& console, int firstRow, const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = firstRow + static_cast<int>(i);
        EXPECT_EQ(trimmedRow(console, row), withoutTrailingBlanks(rows[i])) << "row " << row;
    }
}
