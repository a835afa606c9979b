/*
 * GoogleTest cases for VTblException and FormatMessage. A native error code selects a message
 * template, FormatMessage fills its placeholders from the arguments, and a non-empty component
 * name is put in front. " - Native error: " and the code, zero-padded to five characters, are
 * added at the end. MessageText and MessageIndexOf expose the lookup: several codes share one
 * text, and codes that are not listed get index 0, "Unknown error".
 */
#include "errors/VTblException.h"

#include <gtest/gtest.h>

using namespace filomark;

TEST(VTblException, ComposesComponentTextAndFiveDigitCode)
{
    // Code 2117 with component "Qry" and argument "Res" yields "Qry: ", then the template with %s
    // filled by Res, then the padded code 02117.
    VTblException e(2117, "Qry", {std::string("Res")});
    EXPECT_STREQ(e.what(),
                 "Qry: Cannot create table. Table 'Res' already exists - Native error: 02117");
    EXPECT_EQ(e.NativeError(), 2117);
}

TEST(VTblException, OmitsComponentPartWithoutName)
{
    // With an empty component the "name: " prefix is left out, and the two integers fill the line
    // and column %d in order.
    VTblException e(1, "", {std::int64_t{3}, std::int64_t{14}});
    EXPECT_STREQ(e.what(), "Missing right parenthesis at line 3, column 14 - Native error: 00001");
}

TEST(VTblException, UnlistedCodesReadUnknownError)
{
    // Negative, gap and out-of-range codes all read as "Unknown error" at index 0.
    for (int code : {-1, 55, 999, 1093, 2160, 99999}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(VTblException::MessageText(code), "Unknown error");
        EXPECT_EQ(VTblException::MessageIndexOf(code), 0);
    }
    EXPECT_STREQ(VTblException(-1).what(), "Unknown error - Native error: 000-1");
}

TEST(VTblException, SharedTextsAndRangeBoundaries)
{
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {0, "Unknown error"},
        {4, "Cannot open table '%s'. DatabaseName = %s, DatabaseFileName = %s, InMemory = %d."},
        {50, "Cannot open table '%s'. DatabaseName = %s, DatabaseFileName = %s, InMemory = %d."},
        {18, "Record buffer is nil. Table name = '%s'."},
        {19, "Record buffer is nil. Table name = '%s'."},
        {20, "Invalid field. Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d"},
        {33, "Field '%s' not found"},
        {2108, "Field '%s' not found"},
        {1001, "Blank SQL command"},
        {2082, "Blank SQL command"},
        {2012, "Unexpected end of SQL command found at line %d"},
        {2013, "Unexpected end of SQL command found at line %d"},
        {1058, "Quoted password expected (for PASSWORD \"passwordData\"), but '%s' found at line %d, column %d"},
        {2092, "Can't convert data type from '%s' to '%s'"},
        {2093, "Can't convert data type from '%s' to '%s'"},
        {2157, "AutoInc uniqueness violation. Update or insert of duplicate AutoInc value (%d) failed "},
        {2159, "AutoInc uniqueness violation. Update or insert of duplicate AutoInc value (%d) failed "},
    };
    // Each pair covers two codes that share one text, for example 18 and 19, or 2157 and 2159.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(VTblException::MessageText(c.code), c.text);
    }
    // Codes with the same text share one index, not just equal strings; 4 and 50 share one, while
    // 5 has another.
    EXPECT_EQ(VTblException::MessageIndexOf(4), VTblException::MessageIndexOf(50));
    EXPECT_NE(VTblException::MessageIndexOf(4), VTblException::MessageIndexOf(5));
}

TEST(VTblException, CaughtThroughTheCommonBase)
{
    try {
        // A VTblException caught as the base Exception gives through Message() the same composed
        // text that what() gives.
        throw VTblException(1083, "EDb");
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "EDb: Cannot perform this operation on a closed database - Native error: 01083");
    }
}

TEST(FormatMessage, FillsInOrderAndKeepsUnfilledPlaceholders)
{
    // "%%" produces a literal percent sign, and a negative integer keeps its sign.
    EXPECT_EQ(FormatMessage("%s=%d%%", {std::string("a"), std::int64_t{-7}}), "a=-7%");
    // Width and left-alignment flags pad as printf would: 42 becomes three spaces then 42, and x
    // becomes x and two spaces.
    EXPECT_EQ(FormatMessage("%5d|%-3s|", {std::int64_t{42}, std::string("x")}), "   42|x  |");
    // A placeholder with no argument left is kept as written.
    EXPECT_EQ(FormatMessage("line %d, column %d", {std::int64_t{1}}), "line 1, column %d");
}
