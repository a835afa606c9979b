/*
 * Checks the locale's number conversions in both directions. FloatToStr must give the shortest
 * text that reads back to the same double, and switches to an E exponent outside a fixed range.
 * TryStrToFloat must accept only complete, well-formed text that uses the locale's own decimal
 * separator. Two locales, each built once on first use, serve every test. A bit-level helper makes
 * the round-trip check exact rather than a plain == comparison.
 */
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

using namespace filomark::platform;

namespace {

// The function-local static is built on the first call and then shared by every test that uses it.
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

// Copies the raw representation, so the comparison is bit-exact and tells 0.0 from -0.0; memcpy is
// the defined way to read an object's bytes as another type.
std::uint64_t Bits(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

TEST(LocaleNumbers, ShortestGeneralForm)
{
    // The table shows where output switches to exponent form. 123456789012345 (15 digits) stays
    // fixed while 1e15 becomes 1E15, and 0.0001 stays fixed while 0.00001 becomes 1E-5. -0.0
    // prints without its sign, and NaN and the infinities print as upper-case words.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {100, "100"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {1234.5, "1234.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {123456789012345, "123456789012345"},   // 15 digits still fixed
        {1e15, "1E15"},
        {1e20, "1E20"},
        {-2.5e21, "-2.5E21"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
        {std::numeric_limits<double>::denorm_min(), "5E-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases) {
        // Tags any failure with the expected text so the failing row can be identified.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EnUS().FloatToStr(c.value), c.text);
    }
}

TEST(LocaleNumbers, GermanUsesItsDecimalComma)
{
    EXPECT_EQ(German().FloatToStr(1.5), "1,5");
    EXPECT_EQ(German().FloatToStr(-1.5e-7), "-1,5E-7");
    double value = 0;
    // Reading follows the locale too: German takes the comma and refuses the dot form, and en-US
    // refuses the comma form.
    ASSERT_TRUE(German().TryStrToFloat("-2,5E3", value));
    EXPECT_EQ(value, -2500);
    EXPECT_FALSE(German().TryStrToFloat("1.5", value));
    EXPECT_FALSE(EnUS().TryStrToFloat("1,5", value));
}

TEST(LocaleNumbers, TextReadsBackToTheSameDouble)
{
    // The fixed seed gives the same 2000 random values on every run.
    std::mt19937_64 random(20240305);
    std::vector<double> values = {0.1, 1e-300, 1e300, 123.456, -7.0, 2.0 / 3,
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::max()};
    // Random 64-bit patterns read as doubles cover every exponent, including subnormals; only
    // finite ones are kept because the round trip is checked bit for bit.
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            values.push_back(value);
    }
    // Each value must survive FloatToStr followed by TryStrToFloat in both locales with identical
    // bits. ASSERT stops at the first failure and prints the text.
    for (const Locale* locale : {&EnUS(), &German()})
        for (double value : values) {
            const std::string text = locale->FloatToStr(value);
            double back = 0;
            ASSERT_TRUE(locale->TryStrToFloat(text, back)) << text;
            ASSERT_EQ(Bits(back), Bits(value)) << text;
        }
}

TEST(LocaleNumbers, ReadingAcceptsSignsExponentsAndBlanks)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {" 12 ", 12},     {"+3", 3},        {"-3", -3},      {"1e5", 1e5},
        {"1E+5", 1e5},    {"1.", 1},        {".5", 0.5},     {"1.5e-3", 1.5e-3},
        {"\t7\n", 7},     {"007", 7},       {"1e-400", 0},   {"-0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at -1, so a read that reports success but never writes the value fails the check.
        double value = -1;
        ASSERT_TRUE(EnUS().TryStrToFloat(c.text, value));
        EXPECT_EQ(value, c.value);
    }
    double value = 0;
    // Special words are read regardless of case: "-inf" and "NAN" both pass, though "infinity" and
    // "nan(1)" are refused below.
    ASSERT_TRUE(EnUS().TryStrToFloat("-inf", value));
    EXPECT_EQ(value, -std::numeric_limits<double>::infinity());
    ASSERT_TRUE(EnUS().TryStrToFloat("NAN", value));
    EXPECT_TRUE(std::isnan(value));
}

TEST(LocaleNumbers, ReadingRefusesJunk)
{
    // An exponent that overflows (1e400) is refused, unlike one that underflows. Hex, grouping
    // commas, inner blanks, doubled signs and trailing characters also fail.
    for (const char* text : {"", " ", "abc", "1.2.3", "1e", "1e+", "--1", "+-1", "1 2", "0x10",
                             "1,000", "e5", ".", "-", "1e400", "-1e400", "12abc", "1.5.",
                             "infinity", "nan(1)", "1e5.5"}) {
        // Preset to 42 to show that a refused parse leaves the output argument as it was.
        double value = 42;
        EXPECT_FALSE(EnUS().TryStrToFloat(text, value)) << text;
        EXPECT_EQ(value, 42) << text;
    }
}
