/*
 * Turns query results into text in four formats behind the ResultWriter interface, with
 * MakeResultWriter choosing the writer. Each writer gets Begin with the columns, Row for each row,
 * and End once. TSV and CSV write at every call; JSON keeps the columns and a row counter to place
 * commas and brackets. The table writer holds every row until End, since its column widths depend
 * on all rows. The escaping helpers keep each field on one line or within its format's quoting
 * rules.
 */
#include "ResultWriter.h"

#include "DisplayWidth.h"

#include <unicode/utf8.h>

#include <cstdio>

namespace filomark::shell {

namespace {

std::string HexEscape(const char* prefix, unsigned value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s%0*X", prefix, digits, value);
    return buffer;
}

// Header line, then one line per row; fields separated by tabs.
class TsvWriter : public ResultWriter {
public:
    explicit TsvWriter(std::ostream& out) : out_(out) {}

    void Begin(const std::vector<ResultColumn>& columns) override
    {
        for (std::size_t i = 0; i < columns.size(); ++i)
            out_ << (i ? "\t" : "") << EscapeTsv(columns[i].Name);
        out_ << '\n';
    }

    void Row(const std::vector<ResultCell>& cells) override
    {
        for (std::size_t i = 0; i < cells.size(); ++i)
            out_ << (i ? "\t" : "") << (cells[i].Null ? std::string("\\N") : EscapeTsv(cells[i].Text));
        out_ << '\n';
    }

    void End() override { out_.flush(); }

private:
    std::ostream& out_;
};

// Records end in CRLF; NULL is an empty field, an empty text a quoted one,
// so the two stay apart.
class CsvWriter : public ResultWriter {
public:
    explicit CsvWriter(std::ostream& out) : out_(out) {}

    void Begin(const std::vector<ResultColumn>& columns) override
    {
        for (std::size_t i = 0; i < columns.size(); ++i)
            out_ << (i ? "," : "") << QuoteCsv(columns[i].Name);
        out_ << "\r\n";
    }

    void Row(const std::vector<ResultCell>& cells) override
    {
        for (std::size_t i = 0; i < cells.size(); ++i)
            out_ << (i ? "," : "") << (cells[i].Null ? std::string() : QuoteCsv(cells[i].Text));
        out_ << "\r\n";
    }

    void End() override { out_.flush(); }

private:
    std::ostream& out_;
};

// One array of objects per result, one object a line.
class JsonWriter : public ResultWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void Begin(const std::vector<ResultColumn>& columns) override
    {
        columns_ = columns;
        rows_ = 0;
        out_ << '[';
    }

    void Row(const std::vector<ResultCell>& cells) override
    {
        out_ << (rows_++ ? ",\n" : "\n") << '{';
        // The loop stops at the shorter of cells and columns, so extra cells are dropped.
        for (std::size_t i = 0; i < cells.size() && i < columns_.size(); ++i)
            out_ << (i ? "," : "") << JsonString(columns_[i].Name) << ':' << Value(columns_[i], cells[i]);
        out_ << '}';
    }

    void End() override
    {
        // With rows the output is "[\n{...},\n{...}\n]\n"; with none it is "[]\n".
        out_ << (rows_ ? "\n]\n" : "]\n");
        out_.flush();
    }

private:
    static std::string Value(const ResultColumn& column, const ResultCell& cell)
    {
        if (cell.Null)
            return "null";
        // Numbers go out bare from cell.Number when it is set, and booleans only when the text is
        // exactly True or False; anything else becomes a JSON string.
        if (column.Kind == ColumnKind::Number && !cell.Number.empty())
            return cell.Number;
        if (column.Kind == ColumnKind::Boolean && (cell.Text == "True" || cell.Text == "False"))
            return cell.Text == "True" ? "true" : "false";
        return JsonString(cell.Text);
    }

    std::ostream& out_;
    std::vector<ResultColumn> columns_;
    std::size_t rows_ = 0;
};

// Columns aligned by display width in a ruled box; numbers to the right.
class TableWriter : public ResultWriter {
public:
    explicit TableWriter(std::ostream& out) : out_(out) {}

    void Begin(const std::vector<ResultColumn>& columns) override
    {
        columns_ = columns;
        rows_.clear();
        // Widths start at each header's display width and only grow as rows arrive.
        widths_.assign(columns.size(), 0);
        std::vector<std::string> header;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            header.push_back(VisibleText(columns[i].Name));
            widths_[i] = DisplayWidth(header.back());
        }
        header_ = std::move(header);
    }

    void Row(const std::vector<ResultCell>& cells) override
    {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            // A row shorter than the header gets NULL in its missing columns, so every buffered
            // row has one entry per column.
            row.push_back(i >= cells.size() || cells[i].Null ? std::string("NULL") : VisibleText(cells[i].Text));
            widths_[i] = std::max(widths_[i], DisplayWidth(row.back()));
        }
        rows_.push_back(std::move(row));
    }

    void End() override
    {
        Rule();
        Line(header_, false);
        Rule();
        for (const auto& row : rows_)
            Line(row, true);
        // The closing rule is left out when there are no rows, because the rule below the header
        // already closes the box.
        if (!rows_.empty())
            Rule();
        out_ << '(' << rows_.size() << (rows_.size() == 1 ? " row)\n" : " rows)\n");
        out_.flush();
        rows_.clear();
    }

private:
    void Rule()
    {
        out_ << '+';
        for (const std::size_t width : widths_)
            out_ << std::string(width + 2, '-') << '+';
        out_ << '\n';
    }

    void Line(const std::vector<std::string>& cells, bool alignNumbers)
    {
        out_ << '|';
        for (std::size_t i = 0; i < cells.size(); ++i) {
            // Widths are the maximum over the header and all rows, so the subtraction cannot go
            // below zero.
            const std::string pad(widths_[i] - DisplayWidth(cells[i]), ' ');
            // The header passes false, so column names stay left-aligned.
            const bool right = alignNumbers && columns_[i].Kind == ColumnKind::Number;
            out_ << ' ' << (right ? pad + cells[i] : cells[i] + pad) << " |";
        }
        out_ << '\n';
    }

    std::ostream& out_;
    std::vector<ResultColumn> columns_;
    std::vector<std::string> header_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<std::size_t> widths_;
};

} // namespace

std::unique_ptr<ResultWriter> MakeResultWriter(OutputFormat format, std::ostream& out)
{
    switch (format) {
    case OutputFormat::Tsv: return std::make_unique<TsvWriter>(out);
    case OutputFormat::Csv: return std::make_unique<CsvWriter>(out);
    case OutputFormat::Json: return std::make_unique<JsonWriter>(out);
    // Table, and any value not listed, falls through to the table writer.
    case OutputFormat::Table: break;
    }
    return std::make_unique<TableWriter>(out);
}

std::string EscapeTsv(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

std::string QuoteCsv(std::string_view text)
{
    // An empty text is quoted too, which is how CSV output tells it from NULL. Inner quotes are
    // doubled: a"b becomes "a""b".
    if (!text.empty() && text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string JsonString(std::string_view text)
{
    std::string out = "\"";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::int32_t length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    // U8_NEXT moves i past one code point, and start keeps its first byte so valid characters are
    // copied as their original bytes.
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0)
                out += "\\uFFFD";  // not UTF-8: JSON text must be
            else if (c < 0x20)
                out += HexEscape("\\u", static_cast<unsigned>(c), 4);
            else
                out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
        }
    }
    return out + '"';
}

std::string VisibleText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Works on bytes. Controls below 0x20 and DEL become \n, \t, \r or \xHH, so a table cell
        // stays on one line. Bytes from 0x80 up pass through, so UTF-8 stays intact for
        // DisplayWidth.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (u < 0x20 || u == 0x7F)
            out += HexEscape("\\x", u, 2);
        else
            out += c;
    }
    return out;
}

} // namespace filomark::shell
