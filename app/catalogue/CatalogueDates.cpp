/*
 * Converts between the clock and the engine's calendar values, and formats them as text in the
 * user's locale. A calendar value counts whole days from 30 December 1899 and keeps the time of
 * day as the fraction.
 */
#include "app/catalogue/CatalogueDates.h"

#include "app/catalogue/SqlText.h"
#include "platform/Locale.h"

#include <QDateTime>

#include <cmath>

namespace filomark {

namespace {

const QDate kCalendarEpoch(1899, 12, 30);
constexpr double kMillisecondsPerDay = 86400000.0;

const platform::Locale& UserLocale()
{
    return platform::Locale::Current();
}

} // namespace

double NowCalendar()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Whole milliseconds, so the value survives a round trip through text
    // with seconds.
    const int seconds = now.time().msecsSinceStartOfDay() / 1000;
    // The time of day is cut to whole seconds before it becomes a fraction. For example,
    // 12:00:00.750 gives 43200 s, which is 0.5 of a day. 30 December 1899 itself is day 0.
    return static_cast<double>(kCalendarEpoch.daysTo(now.date())) + seconds * 1000.0 / kMillisecondsPerDay;
}

double TodayCalendar()
{
    return std::floor(NowCalendar());
}

QString ShortDateText(double calendar)
{
    return FromEngineText(UserLocale().DateToStr(calendar));
}

QString DateTimeText(double calendar)
{
    return FromEngineText(UserLocale().DateToStr(calendar)) + QLatin1Char(' ')
           + FromEngineText(UserLocale().TimeToStr(calendar));
}

QString DisplayDateTime(double calendar)
{
    return FromEngineText(UserLocale().DateTimeToStr(calendar));
}

} // namespace filomark
