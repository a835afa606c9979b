/*
 * Checks each result writer format against exact expected text, along with the helpers behind
 * them: DisplayWidth for table alignment and the single-value escapes for TSV, CSV, JSON and
 * visible text. A writer is driven by Begin with the column names and kinds, one Row per row, then
 * End.
 */
#include "DisplayWidth.h"
#include "ResultWriter.h"

#include <gtest/gtest.h>

#include <sstream>

namespace filomark::shell {
namespace {

// Two columns and three rows: a text with a tab, a line break, a double quote
// and a backslash; an empty text; NULLs.
std::string Write(OutputFormat format)
{
    std::ostringstream out;
    auto writer = MakeResultWriter(format, out);
    writer->Begin({{"Id", ColumnKind::Number}, {"Name", ColumnKind::Text}, {"Ok", ColumnKind::Boolean}});
    // JSON takes the second argument of Of when there is one, so the 2,5 shown in the text formats
    // is written as 2.5 there.
    writer->Row({ResultCell::Of("1", "1"), ResultCell::Of("a\tb\nc \"q\" \\"), ResultCell::Of("True")});
    // An empty text and a NULL (ResultCell{}) must stay distinct in every format.
    writer->Row({ResultCell::Of("2,5", "2.5"), ResultCell::Of(""), ResultCell{}});
    writer->Row({ResultCell{}, ResultCell{}, ResultCell::Of("False")});
    writer->End();
    return out.str();
}

TEST(ResultWriterTest, EachFormatWritesTheSameRowsExactly)
{
    // Table pads each column to its widest cell plus one space on each side and right-aligns the
    // Number column; Boolean cells become JSON true and false.
    const std::vector<std::pair<OutputFormat, std::string>> cases = {
        {OutputFormat::Tsv,
         "Id\tName\tOk\n"
         "1\ta\\tb\\nc \"q\" \\\\\tTrue\n"
         "2,5\t\t\\N\n"
         "\\N\t\\N\tFalse\n"},
        {OutputFormat::Csv,
         "Id,Name,Ok\r\n"
         "1,\"a\tb\nc \"\"q\"\" \\\",True\r\n"
         "\"2,5\",\"\",\r\n"
         ",,False\r\n"},
        {OutputFormat::Json,
         "[\n"
         "{\"Id\":1,\"Name\":\"a\\tb\\nc \\\"q\\\" \\\\\",\"Ok\":true},\n"
         "{\"Id\":2.5,\"Name\":\"\",\"Ok\":null},\n"
         "{\"Id\":null,\"Name\":null,\"Ok\":false}\n"
         "]\n"},
        {OutputFormat::Table,
         "+------+---------------+-------+\n"
         "| Id   | Name          | Ok    |\n"
         "+------+---------------+-------+\n"
         "|    1 | a\\tb\\nc \"q\" \\ | True  |\n"
         "|  2,5 |               | NULL  |\n"
         "| NULL | NULL          | False |\n"
         "+------+---------------+-------+\n"
         "(3 rows)\n"},
    };
    for (const auto& [format, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(format));
        EXPECT_EQ(Write(format), expected);
    }
}

TEST(ResultWriterTest, EmptyResultsKeepTheirHeader)
{
    const std::vector<std::pair<OutputFormat, std::string>> cases = {
        {OutputFormat::Tsv, "A\n"},
        {OutputFormat::Csv, "A\r\n"},
        {OutputFormat::Json, "[]\n"},
        {OutputFormat::Table, "+---+\n| A |\n+---+\n(0 rows)\n"},
    };
    for (const auto& [format, expected] : cases) {
        std::ostringstream out;
        auto writer = MakeResultWriter(format, out);
        writer->Begin({{"A", ColumnKind::Text}});
        writer->End();
        EXPECT_EQ(out.str(), expected);
    }
}

TEST(ResultWriterTest, TableAlignsByDisplayWidth)
{
    std::ostringstream out;
    auto writer = MakeResultWriter(OutputFormat::Table, out);
    // The column is 4 wide because of abcd; the other cells are padded by display width, not byte
    // count, so the six-byte cell gets no padding.
    writer->Begin({{"T", ColumnKind::Text}});
    writer->Row({ResultCell::Of("\xE6\x97\xA5\xE6\x9C\xAC")});  // two wide characters
    writer->Row({ResultCell::Of("e\xCC\x81")});                 // e and a combining accent
    writer->Row({ResultCell::Of("abcd")});
    writer->End();
    EXPECT_EQ(out.str(),
              "+------+\n"
              "| T    |\n"
              "+------+\n"
              "| \xE6\x97\xA5\xE6\x9C\xAC |\n"
              "| e\xCC\x81    |\n"
              "| abcd |\n"
              "+------+\n"
              "(3 rows)\n");
}

TEST(ResultWriterTest, DisplayWidthOfText)
{
    EXPECT_EQ(DisplayWidth(""), 0u);
    EXPECT_EQ(DisplayWidth("abc"), 3u);
    EXPECT_EQ(DisplayWidth("\xC3\xA9t\xC3\xA9"), 3u);           // été
    EXPECT_EQ(DisplayWidth("\xEF\xBC\xA1"), 2u);                // full-width A
    EXPECT_EQ(DisplayWidth("a\xE2\x80\x8B" "b"), 2u);           // zero-width space
    EXPECT_EQ(DisplayWidth("\xFF\xFE"), 2u);                    // invalid bytes count one each
}

TEST(ResultWriterTest, EscapesOfSingleValues)
{
    EXPECT_EQ(EscapeTsv("a\\b\r"), "a\\\\b\\r");
    EXPECT_EQ(QuoteCsv("plain"), "plain");
    // An empty text is quoted so it differs from NULL, which CSV writes as an empty field.
    EXPECT_EQ(QuoteCsv(""), "\"\"");
    EXPECT_EQ(QuoteCsv("a,b"), "\"a,b\"");
    EXPECT_EQ(QuoteCsv("line\r\nbreak"), "\"line\r\nbreak\"");
    // JSON text stays valid for control characters and for bytes that are no UTF-8.
    EXPECT_EQ(JsonString(std::string("\x01\x1F", 2)), "\"\\u0001\\u001F\"");
    EXPECT_EQ(JsonString("\xC3\xA9\xFF"), "\"\xC3\xA9\\uFFFD\"");
    EXPECT_EQ(JsonString("/"), "\"/\"");
    EXPECT_EQ(VisibleText(std::string("a\0b", 3)), "a\\x00b");
}

} // namespace
} // namespace filomark::shell
