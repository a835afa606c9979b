#pragma once

#include <cstdint>

namespace filomark::platform {

// Calendar values count days since 30 December 1899 (the fraction is the time
// of day); day numbers count from 1 January 0001 = day 1. Conversions follow
// the usual desktop rules: the day is the whole part, the time of day is the
// absolute fraction rounded to milliseconds.
constexpr std::int32_t kDayNumberOf30Dec1899 = 693594;
constexpr std::int32_t kMillisecondsPerDay = 86400000;

// Both raise EEngineError for a value with no day number (NaN, infinite, or
// beyond what 32 bits count).
std::int32_t DayNumberFromCalendar(double calendar);
std::int32_t MillisecondsOfDay(double calendar);
double CalendarFromDayNumber(std::int32_t dayNumber, std::int32_t milliseconds = 0);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Year 1-9999, month 1-12, valid day; false otherwise.
bool TryEncodeDate(int year, int month, int day, double& calendar);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, double& calendar);
void DecodeDate(double calendar, int& year, int& month, int& day);
void DecodeTime(double calendar, int& hour, int& minute, int& second, int& millisecond);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(double calendar);

// The current local date and time as a calendar value.
double NowCalendar();

} // namespace filomark::platform
