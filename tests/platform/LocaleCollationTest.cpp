/*
 * Tests Locale collation and case mapping on UTF-8 and UTF-16 text. CompareStr is case-sensitive
 * and yields 0 only for identical text. CompareText ignores case but not accents. CompareFirst
 * compares a count of code points, and CompareWide is the UTF-16 form that must agree in sign with
 * the narrow calls. UpperCase and LowerCase follow the locale, including the Turkish dotted and
 * dotless i, and mappings that change the length.
 */
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace filomark::platform;

namespace {

// Reduces a comparison result to -1, 0 or 1, since only its sign is checked.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// A function-local static is built once on first use and shared by all tests in the file.
const Locale& EnUS()
{
    static const Locale locale("en-US");
    return locale;
}

const Locale& Turkish()
{
    static const Locale locale("tr-TR");
    return locale;
}

} // namespace

TEST(LocaleCollation, CaseSensitiveOrdersLowerBeforeUpperWithinALetter)
{
    // Letters decide first and case only breaks ties: "a" < "A" < "b".
    const Locale& l = EnUS();
    EXPECT_LT(l.CompareStr("a", "A"), 0);
    EXPECT_LT(l.CompareStr("A", "b"), 0);
    EXPECT_LT(l.CompareStr("a", "b"), 0);
    EXPECT_GT(l.CompareStr("b", "A"), 0);
    EXPECT_EQ(l.CompareStr("abc", "abc"), 0);
    EXPECT_LT(l.CompareStr("", "a"), 0);
    EXPECT_GT(l.CompareStr("ab", "a"), 0);

    // Sorting shows the full order: lower case before upper case within the same letters, and a
    // prefix before its longer word.
    std::vector<std::string> words = {"b", "Apple", "apple", "B", "a", "A", "ab", "Ab"};
    std::sort(words.begin(), words.end(),
              [&](const std::string& x, const std::string& y) { return l.CompareStr(x, y) < 0; });
    EXPECT_EQ(words, (std::vector<std::string>{"a", "A", "ab", "Ab", "apple", "Apple", "b", "B"}));
}

TEST(LocaleCollation, CaseInsensitiveIgnoresCaseButNotLetters)
{
    const Locale& l = EnUS();
    EXPECT_EQ(l.CompareText("a", "A"), 0);
    EXPECT_EQ(l.CompareText("Hello World", "hello WORLD"), 0);
    EXPECT_LT(l.CompareText("a", "B"), 0);
    EXPECT_GT(l.CompareText("B", "a"), 0);
    EXPECT_NE(l.CompareText("e", "é"), 0);  // accents still count
    EXPECT_EQ(l.CompareText("ÉCOLE", "école"), 0);
    EXPECT_EQ(l.CompareText("ПРИВЕТ", "привет"), 0);
}

TEST(LocaleCollation, EqualMeansIdenticalWhenCaseMatters)
{
    // The collator cannot tell these apart, but they are different text.
    const Locale& l = EnUS();
    const std::string composed = "\xC3\xA9";      // é
    const std::string decomposed = "e\xCC\x81";   // e + combining acute
    // Composed and decomposed é differ, and the two directions must have opposite signs so the
    // ordering stays consistent.
    EXPECT_NE(l.CompareStr(composed, decomposed), 0);
    EXPECT_EQ(Sign(l.CompareStr(composed, decomposed)), -Sign(l.CompareStr(decomposed, composed)));
    // The control byte \x01 must also make the strings differ, in both narrow and wide form.
    EXPECT_NE(l.CompareStr("ab", std::string("a\x01" "b")), 0);
    EXPECT_NE(l.CompareWide(u"ab", u"a\u0001b", false), 0);
}

TEST(LocaleCollation, FirstCharactersCountCodePoints)
{
    const Locale& l = EnUS();
    struct Case {
        const char* a;
        const char* b;
        std::size_t count;
        bool ignoreCase;
        int expected;
    } cases[] = {
        {"abcdef", "abcxyz", 3, false, 0},
        {"abcdef", "abcxyz", 4, false, -1},
        {"ABCdef", "abcxyz", 3, true, 0},
        {"ABCdef", "abcxyz", 3, false, 1},
        {"ab", "abc", 5, false, -1},
        {"ab", "abc", 2, false, 0},
        {"", "x", 0, false, 0},
        {"ééa", "ééb", 2, false, 0},   // two characters are four bytes
        {"ééa", "ééb", 3, false, -1},
        {"ÄÖx", "äöy", 2, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + " / " + std::to_string(c.count));
        EXPECT_EQ(Sign(l.CompareFirst(c.a, c.b, c.count, c.ignoreCase)), c.expected);
    }
}

TEST(LocaleCollation, NonAsciiOrdersWithItsBaseLetters)
{
    const Locale& l = EnUS();
    // Accented letters sort right after their base letter, ß sorts between "ss" and "st", and
    // Cyrillic sorts after all Latin letters.
    EXPECT_LT(l.CompareStr("e", "é"), 0);
    EXPECT_LT(l.CompareStr("é", "f"), 0);
    EXPECT_LT(l.CompareStr("ss", "ß"), 0);
    EXPECT_LT(l.CompareStr("ß", "st"), 0);
    EXPECT_LT(l.CompareStr("а", "б"), 0);  // Cyrillic a, be
    EXPECT_LT(l.CompareStr("б", "Б"), 0);
    EXPECT_LT(l.CompareStr("z", "а"), 0);  // Latin before Cyrillic

    const Locale german("de-DE");
    EXPECT_LT(german.CompareStr("Apfel", "Äpfel"), 0);
    EXPECT_LT(german.CompareStr("Äpfel", "Birne"), 0);
}

TEST(LocaleCollation, WideComparisonMatchesNarrow)
{
    const Locale& l = EnUS();
    const char* words[] = {"a", "A", "b", "é", "E", "ß", "ss", "я", "Я", "", "ab"};
    // Every ordered pair in both modes must give the same sign narrow and wide, including the
    // empty string.
    for (const char* x : words)
        for (const char* y : words)
            for (bool ignoreCase : {false, true}) {
                const int narrow = ignoreCase ? l.CompareText(x, y) : l.CompareStr(x, y);
                EXPECT_EQ(Sign(l.CompareWide(Utf8ToUtf16(x), Utf8ToUtf16(y), ignoreCase)),
                          Sign(narrow))
                    << x << " / " << y << " " << ignoreCase;
            }
}

TEST(LocaleCasing, TurkishDotsAndOtherLocales)
{
    const Locale& tr = Turkish();
    EXPECT_TRUE(tr.IsTurkish());
    EXPECT_FALSE(EnUS().IsTurkish());
    EXPECT_EQ(tr.UpperCase("i"), "\xC4\xB0");        // İ
    EXPECT_EQ(tr.LowerCase("I"), "\xC4\xB1");        // ı
    EXPECT_EQ(tr.UpperCase("istanbul"), "İSTANBUL");
    EXPECT_EQ(EnUS().UpperCase("i"), "I");
    EXPECT_EQ(EnUS().LowerCase("I"), "i");
    EXPECT_EQ(tr.UpperCase(u"i"), u"\u0130");
    EXPECT_EQ(tr.LowerCase(u"I"), u"\u0131");
    EXPECT_EQ(EnUS().UpperCase(u"i"), u"I");
    // Case-insensitive Turkish comparison pairs i with İ, and ı with I.
    EXPECT_EQ(tr.CompareText("i", "İ"), 0);
    EXPECT_EQ(tr.CompareText("ı", "I"), 0);
    EXPECT_NE(tr.CompareText("i", "I"), 0);
}

TEST(LocaleCasing, NonAsciiAndLengthChanges)
{
    const Locale& l = EnUS();
    struct Case {
        const char* text;
        const char* upper;
        const char* lower;
    } cases[] = {
        {"straße", "STRASSE", "straße"},
        {"École Été", "ÉCOLE ÉTÉ", "école été"},
        {"Привет, мир", "ПРИВЕТ, МИР", "привет, мир"},
        {"ΣΟΦΙΑ", "ΣΟΦΙΑ", "σοφια"},
        {"abc123!?", "ABC123!?", "abc123!?"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(l.UpperCase(c.text), c.upper);
        EXPECT_EQ(l.LowerCase(c.text), c.lower);
        EXPECT_EQ(l.UpperCase(Utf8ToUtf16(c.text)), Utf8ToUtf16(c.upper));
        EXPECT_EQ(l.LowerCase(Utf8ToUtf16(c.text)), Utf8ToUtf16(c.lower));
    }
    // Long text grows past any first guess of the buffer.
    const std::string many(1000, 'a');
    // 500 + 600 + 3 × 2 = 1106. Each ß becomes SS, and the embedded zero bytes are kept as text.
    EXPECT_EQ(l.UpperCase(std::string(500, 'x') + std::string(600, '\0') + "ßßß").size(), 1106u);
    EXPECT_EQ(l.UpperCase(many), std::string(1000, 'A'));
}
