// The screens' calendar: the days between two MMDDYY dates by the fixed
// month table, months past December as long as December.
#include "core/calendar.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The days of the months before `month`, counted one month at a time.
float monthsBefore(float month) {
    constexpr std::array<int, 12> Lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    float days = 0;
    for (int m = 1; static_cast<float>(m) <= month - 1; ++m)
        days += static_cast<float>(m <= 12 ? Lengths[static_cast<std::size_t>(m) - 1] : 31);
    return days;
}

TEST(TypedCalendar, CountsTheMonthsBeforeEachDateByTheTable) {
    for (const float start :
         {0.0f, 0.5f, 1.0f, 2.0f, 2.5f, 3.0f, 6.0f, 11.0f, 12.0f, 12.5f, 13.0f, 14.0f, 45.0f, 99.0f})
        for (float end = 0; end <= 16; end += 0.5f)
            EXPECT_EQ(daysBetween({start, 1, 90}, {end, 1, 90}), monthsBefore(end) - monthsBefore(start))
                << start << " to " << end;
}

}  // namespace
