/*
 * Tests date and time text for two locales. en-US uses fixed settings, while the German settings
 * come from ICU with four-digit years. It covers formatting with DateTimeToStr, DateToStr,
 * TimeToStr and FormatDateTime pattern letters, and parsing with TryStrToDateTime, TryStrToDate
 * and TryStrToTime. Parsing accepts lenient spacing, missing fields and two-digit years, and
 * refuses malformed text without touching the output. Calendar values are built from a day number
 * plus milliseconds, so dates before 30 December 1899 get the negative encoding.
 */
#include "platform/Calendar.h"
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <string>

using namespace filomark::platform;

namespace {

const Locale& EnUS()
{
    static const Locale locale("en-US");
    return locale;
}

const Locale& German()
{
    static const Locale locale("de-DE");
    return locale;
}

// The value combines the date's day number with the time's milliseconds, not date plus time.
// At(1899, 12, 29, 6) gives -1.25, while -1 + 0.25 would give -0.75.
double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    double date = 0;
    double time = 0;
    EXPECT_TRUE(TryEncodeDate(year, month, day, date));
    EXPECT_TRUE(TryEncodeTime(hour, minute, second, ms, time));
    return CalendarFromDayNumber(DayNumberFromCalendar(date), MillisecondsOfDay(time));
}

// Used for cases where the text has no year or only two digits.
int ThisYear()
{
    int year = 0, month = 0, day = 0;
    DecodeDate(NowCalendar(), year, month, day);
    return year;
}

} // namespace

TEST(LocaleDateTime, EnglishUSSettingsAreFixed)
{
    const FormatSettings& s = EnUS().Settings();
    // en-US uses a single-digit month and day, a 12-hour clock and a four-digit year.
    EXPECT_EQ(s.ShortDateFormat, "M/d/yyyy");
    EXPECT_EQ(s.LongTimeFormat, "h:mm:ss AMPM");
    EXPECT_EQ(s.TimeAMString, "AM");
    EXPECT_EQ(s.TimePMString, "PM");
    EXPECT_EQ(s.DateSeparator, '/');
    EXPECT_EQ(s.TimeSeparator, ':');
    EXPECT_EQ(s.DecimalSeparator, '.');
    EXPECT_EQ(s.LongMonthNames[0], "January");
    EXPECT_EQ(s.ShortDayNames[0], "Sun");
}

TEST(LocaleDateTime, GermanSettingsComeFromIcuWithFourDigitYears)
{
    const FormatSettings& s = German().Settings();
    // The German short date keeps a four-digit year, and time uses a 24-hour clock.
    EXPECT_EQ(s.ShortDateFormat, "dd.MM.yyyy");
    EXPECT_EQ(s.LongTimeFormat, "HH:mm:ss");
    EXPECT_EQ(s.DateSeparator, '.');
    EXPECT_EQ(s.TimeSeparator, ':');
    EXPECT_EQ(s.DecimalSeparator, ',');
    EXPECT_EQ(s.LongMonthNames[2], "März");
    EXPECT_EQ(s.LongDayNames[0], "Sonntag");
}

TEST(LocaleDateTime, TextRoundTripsInEnglishAndGerman)
{
    struct Case {
        double calendar;
        const char* english;
        const char* german;
    } cases[] = {
        {At(2024, 3, 5), "3/5/2024", "05.03.2024"},
        {At(2024, 3, 5, 12), "3/5/2024 12:00:00 PM", "05.03.2024 12:00:00"},
        {At(2024, 3, 5, 0, 0, 1), "3/5/2024 12:00:01 AM", "05.03.2024 00:00:01"},
        {At(2024, 12, 31, 23, 59, 59), "12/31/2024 11:59:59 PM", "31.12.2024 23:59:59"},
        {At(2000, 2, 29, 9, 5, 7), "2/29/2000 9:05:07 AM", "29.02.2000 09:05:07"},
        {At(1899, 12, 30), "12/30/1899", "30.12.1899"},
        {At(1899, 12, 29, 6), "12/29/1899 6:00:00 AM", "29.12.1899 06:00:00"},
        {At(1, 1, 1), "1/1/0001", "01.01.0001"},
        {At(1, 1, 1, 12, 30), "1/1/0001 12:30:00 PM", "01.01.0001 12:30:00"},
        {At(9999, 12, 31), "12/31/9999", "31.12.9999"},
        {At(9999, 12, 31, 23, 59, 59), "12/31/9999 11:59:59 PM", "31.12.9999 23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        // A value at exact midnight prints only the date, which the rows with no time show.
        EXPECT_EQ(EnUS().DateTimeToStr(c.calendar), c.english);
        EXPECT_EQ(German().DateTimeToStr(c.calendar), c.german);
        for (const Locale* locale : {&EnUS(), &German()}) {
            double back = -1;
            // Every value must parse back exactly from each locale's own output.
            ASSERT_TRUE(locale->TryStrToDateTime(locale->DateTimeToStr(c.calendar), back))
                << locale->Name();
            EXPECT_EQ(back, c.calendar) << locale->Name();

            // The date string alone gives the day at midnight.
            const double day = CalendarFromDayNumber(DayNumberFromCalendar(c.calendar));
            ASSERT_TRUE(locale->TryStrToDate(locale->DateToStr(c.calendar), back));
            EXPECT_EQ(back, day);
            // The time string alone gives that time on day 30 December 1899, which is calendar 0.
            const double time = CalendarFromDayNumber(kDayNumberOf30Dec1899,
                                                      MillisecondsOfDay(c.calendar));
            ASSERT_TRUE(locale->TryStrToTime(locale->TimeToStr(c.calendar), back));
            EXPECT_EQ(back, time);
        }
    }
}

TEST(LocaleDateTime, ParsingIsLenientAboutFieldsAndBlanks)
{
    const int year = ThisYear();
    // Time without a date falls on 30 December 1899, and a date without a year takes the current
    // year. A four-digit year stays as written, "12:00 AM" is midnight, and seconds may carry a
    // fraction after the locale's decimal separator.
    struct Case {
        const Locale* locale;
        const char* text;
        double expected;
    } cases[] = {
        {&EnUS(), "03/05/2024", At(2024, 3, 5)},
        {&EnUS(), "  3/5/2024  ", At(2024, 3, 5)},
        {&EnUS(), "3/5/2024 13:07", At(2024, 3, 5, 13, 7)},
        {&EnUS(), "3/5/2024 1:07 pm", At(2024, 3, 5, 13, 7)},
        {&EnUS(), "3/5/2024 1:07:09.5 PM", At(2024, 3, 5, 13, 7, 9, 500)},
        {&EnUS(), "3/5/2024 12:00 AM", At(2024, 3, 5)},
        {&EnUS(), "3/5/2024 12:30:00 AM", At(2024, 3, 5, 0, 30)},
        {&EnUS(), "3/5/2024 PM 3:00", At(2024, 3, 5, 15)},
        {&EnUS(), "3/5/2024 3 PM", At(2024, 3, 5, 15)},
        {&EnUS(), "3/5/0024", At(24, 3, 5)},  // four digits: the year as written
        {&EnUS(), "3/5", At(year, 3, 5)},
        {&EnUS(), "11:30:15 PM", At(1899, 12, 30, 23, 30, 15)},
        {&German(), "5.3.2024 9:05", At(2024, 3, 5, 9, 5)},
        {&German(), "05.03.2024 09:05:07,25", At(2024, 3, 5, 9, 5, 7, 250)},
        {&German(), "5.3.", At(year, 3, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -1;
        ASSERT_TRUE(c.locale->TryStrToDateTime(c.text, value));
        EXPECT_EQ(value, c.expected);
    }
}

TEST(LocaleDateTime, TwoDigitYearsFallWithinFiftyYearsOfToday)
{
    const int year = ThisYear();
    // With year 2025, offset 49 gives "1/2/74", which must parse as 2074. Offset -49 gives
    // "1/2/76", which must parse as 1976.
    for (int offset : {-49, 0, 49}) {
        const int full = year + offset;
        // Builds two digits with a leading zero, so 2005 gives "05".
        const std::string text = "1/2/" + std::to_string(full % 100 / 10) + std::to_string(full % 10);
        double value = 0;
        ASSERT_TRUE(EnUS().TryStrToDate(text, value)) << text;
        EXPECT_EQ(value, At(full, 1, 2)) << text;
    }
}

TEST(LocaleDateTime, ParsingRefusesWhatIsNoDateOrTime)
{
    // Refused: empty or blank text, a lone number, invalid days or months, year 10000 or 0000, an
    // hour of 25, PM after 13, minute 60, stray text, empty or extra fields, a dangling colon, an
    // hour with no minutes, a wrong separator and a three-digit month.
    for (const char* text : {"", "   ", "12", "2/30/2024", "13/1/2024", "0/1/2024", "3/5/10000",
                             "3/5/2024 25:00", "3/5/2024 13:00 PM", "3/5/2024 10:60",
                             "3/5/2024 x", "3//2024", "3/5/2024/", "3/5/2024 10:", "3/5/2024 10",
                             "1/1/0000", "3.5.2024", "a/b/c", "3/5/2024 10:00:00:00", "003/5/2024"}) {
        double value = 42;
        EXPECT_FALSE(EnUS().TryStrToDateTime(text, value)) << text;
        EXPECT_EQ(value, 42) << text;
    }
    double value = 0;
    // Each narrower parser refuses the other part, and German refuses the slash date form.
    EXPECT_FALSE(EnUS().TryStrToDate("3/5/2024 10:00", value));
    EXPECT_FALSE(EnUS().TryStrToTime("3/5/2024", value));
    EXPECT_FALSE(German().TryStrToDateTime("3/5/2024", value));
    EXPECT_FALSE(German().TryStrToDateTime("32.01.2024", value));
}

TEST(LocaleDateTime, PatternLetters)
{
    // The sample moment is Tuesday 2024-03-05 13:07:09.045.
    const double moment = At(2024, 3, 5, 13, 7, 9, 45);
    struct Case {
        const Locale* locale;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {&EnUS(), "yyyy-mm-dd hh:nn:ss.zzz", "2024-03-05 13:07:09.045"},
        {&EnUS(), "d/m/yy", "5/3/24"},
        {&EnUS(), "dddd, mmmm d", "Tuesday, March 5"},
        {&EnUS(), "ddd mmm", "Tue Mar"},
        {&EnUS(), "h:mm am/pm", "1:07 pm"},       // m right after h is minutes
        {&EnUS(), "H:MM A/P", "1:07 P"},
        {&EnUS(), "hh:mm", "13:07"},              // no AM/PM word: 24 hours
        {&EnUS(), "mm:ss", "03:09"},              // no hour before: month
        {&EnUS(), "h s z", "13 9 45"},
        {&EnUS(), "'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
        {&EnUS(), "c", "3/5/2024 1:07:09 PM"},
        {&EnUS(), "ddddd", "3/5/2024"},
        {&EnUS(), "t|tt", "1:07 PM|1:07:09 PM"},
        {&EnUS(), "AMPM x", "PM x"},
        {&EnUS(), "", "3/5/2024 1:07:09 PM"},
        {&German(), "dddd, d. mmmm yyyy", "Dienstag, 5. März 2024"},
        {&German(), "dd/mm/yyyy hh:nn", "05.03.2024 13:07"},  // "/" is the date separator
    };
    // "m" means minutes only right after an hour. Without an AM/PM word the hours are 24-hour.
    // Quoted text is copied literally. "c", "ddddd", "t" and "tt" expand to whole formats, an
    // empty pattern acts like "c", and "/" prints the locale's date separator.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(c.locale->FormatDateTime(c.pattern, moment), c.expected);
    }
    // Year 1 prints as "01" and "0001". On a 12-hour clock midnight is 12 AM and noon is 12 PM.
    EXPECT_EQ(EnUS().FormatDateTime("yy yyyy", At(1, 1, 1)), "01 0001");
    EXPECT_EQ(EnUS().FormatDateTime("h AMPM", At(2024, 1, 1)), "12 AM");
    EXPECT_EQ(EnUS().FormatDateTime("h AMPM", At(2024, 1, 1, 12)), "12 PM");
}
