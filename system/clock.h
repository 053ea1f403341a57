#pragma once
// The system's calendar date.
struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

CalendarDate todaysDate();
