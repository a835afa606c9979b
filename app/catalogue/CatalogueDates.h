#pragma once

#include <QString>

namespace filomark {

// Calendar values as the engine keeps them: days since 30 December 1899, the
// fraction the time of day, in local time.
double NowCalendar();
double TodayCalendar();

// Texts the engine parses back: the short date, and the short date with the
// long time.
QString ShortDateText(double calendar);
QString DateTimeText(double calendar);
// How a setting shows a date-time: the date alone when the time is midnight.
QString DisplayDateTime(double calendar);

} // namespace filomark
