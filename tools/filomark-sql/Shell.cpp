/*
 * Connects one shell to a database and runs scripts against it. RunScript splits the text, parses
 * all its SQL at once, then runs each statement or dot command in turn. Statements whose first
 * token is SELECT or '(' are opened, and their rows pass through the ResultWriter chosen at
 * construction; other statements are executed with no output. Guarded turns any std::exception
 * into a message on the error stream and a false result, which ends the script. Store and
 * TableNames give the dot commands direct access to the database's files.
 */
#include "Shell.h"

#include "ScriptSplitter.h"

#include "api/TVellDatabase.h"
#include "api/TVellDatabaseManager.h"
#include "api/TVellQuery.h"
#include "api/framework/SameText.h"
#include "sql/lexer/TVellLexer.h"
#include "sql/parser/TSQLScriptProcessor.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>

namespace filomark::shell {

namespace {

// Statements whose rows are printed: a SELECT or a parenthesised query.
bool IsCursorStatement(const std::string& sql)
{
    // Only the first token of the first command decides; empty or comment-only text is no cursor
    // statement.
    const TVellLexer lexer(sql);
    if (lexer.CommandCount() == 0 || lexer.CommandTokens(0).empty())
        return false;
    const TVellToken& first = lexer.CommandTokens(0).front();
    return first.IsKeyword(kwSELECT) || first.Kind == tkOpen;
}

ColumnKind KindOf(TFieldType type)
{
    if (type == TFieldType::ftBoolean)
        return ColumnKind::Boolean;
    // BCD is excluded here and shown as text.
    if (IsNumericFieldType(type) && type != TFieldType::ftBCD)
        return ColumnKind::Number;
    return ColumnKind::Text;
}

// Each byte becomes two upper-case hex digits after "0x": bytes 0x0A and 0xFF give "0x0AFF", and
// no bytes give "0x".
std::string Hex(const TFieldData& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (const std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// std::to_chars writes the shortest text that reads back to the same double and always uses '.',
// so 1.5 stays "1.5" in any locale. Infinities and NaN give an empty string, meaning no machine
// number.
std::string PlainNumber(double value)
{
    if (!std::isfinite(value))
        return {};
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A null field gives the default cell, whose Null flag is set. Integer types use their own text as
// the machine number. Float and currency keep the locale text for display and add a plain number.
// Binary types become hex text with no number.
ResultCell CellOf(const TField& field)
{
    if (field.IsNull())
        return {};
    switch (field.DataType()) {
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
        return ResultCell::Of(Hex(field.AsBytes()));
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return ResultCell::Of(field.AsString(), PlainNumber(field.AsFloat()));
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: {
        std::string text = field.AsString();
        return ResultCell::Of(text, text);
    }
    default:
        return ResultCell::Of(field.AsString());
    }
}

} // namespace

Shell::Shell(const ShellOptions& options, OutputFormat format, std::ostream& out, std::ostream& err)
    : options_(options), out_(out), err_(err), writer_(MakeResultWriter(format, out)),
      database_(std::make_unique<TVellDatabase>())
{
    const std::string& name = options_.Database;
    std::error_code error;
    // A database option equal to MEMORY, as SameText compares, selects the in-memory database;
    // anything else is a path opened under the alias "main".
    if (SameText(name, "MEMORY")) {
        alias_ = "MEMORY";
        database_->SetDatabaseName(alias_);
    } else {
        alias_ = "main";
        database_->SetDatabaseName(alias_);
        // The error_code overload does not throw: a missing path or a failed check yields false,
        // so the name is then treated as a database file.
        if (std::filesystem::is_directory(name, error))
            database_->SetFolderPath(name);
        else
            database_->SetDatabaseFileName(name);
    }
    database_->SetReadOnly(options_.ReadOnly);
}

Shell::~Shell() = default;

bool Shell::NeedsPassword() const { return database_->Encrypted(); }

void Shell::Connect(const std::string& password)
{
    database_->Password = password;
    database_->Open();
}

bool Shell::Guarded(const std::function<bool()>& work)
{
    try {
        return work();
    } catch (const std::exception& e) {
        // Output is flushed before the message, so results printed before the failure appear ahead
        // of it when both streams go to one terminal.
        out_.flush();
        err_ << e.what() << '\n';
        err_.flush();
        return false;
    }
}

bool Shell::RunScript(std::string_view text)
{
    const std::vector<ScriptItem> items = SplitScript(text);
    const std::string sql = SqlOfScript(text);
    // The whole script is parsed first, with dot-command lines blanked so positions match, so a
    // syntax error anywhere runs nothing. The processor is built only so that its construction can
    // throw. Text with no SQL at all skips this step.
    if (!IsBlankSql(sql) && !Guarded([&] {
            const TSQLScriptProcessor parsed(sql);
            return true;
        }))
        return false;
    // Items run in script order, and the first failing statement or dot command stops the rest.
    for (const ScriptItem& item : items) {
        if (item.ItemKind == ScriptItem::Kind::DotCommand) {
            if (!RunDotCommand(item.Text))
                return false;
            continue;
        }
        if (!Guarded([&] {
                RunStatement(item.Text);
                return true;
            }))
            return false;
    }
    return true;
}

void Shell::RunStatement(const std::string& sql)
{
    TVellQuery query;
    query.ParamCheck = false;
    query.SetDatabaseName(alias_);
    // One "line" holding the whole text: split into lines the query would
    // join them again with CR LF, changing line breaks inside quoted values.
    query.SetSQL({sql});
    if (!IsCursorStatement(sql)) {
        query.ExecSQL();
        return;
    }
    // A cursor statement is opened, printed in full and then closed.
    query.Open();
    PrintDataset(query);
    query.Close();
}

void Shell::PrintDataset(TDataSet& dataset)
{
    std::vector<ResultColumn> columns;
    std::vector<const TField*> fields;
    for (const auto& field : dataset.Fields()) {
        columns.push_back({field->DisplayName(), KindOf(field->DataType())});
        fields.push_back(field.get());
    }
    // Begin and End are called even for zero rows, so an empty result still goes through the
    // writer. The cells vector is reused, each row overwriting every field's cell.
    writer_->Begin(columns);
    std::vector<ResultCell> cells(fields.size());
    for (dataset.First(); !dataset.Eof(); dataset.Next()) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            cells[i] = CellOf(*fields[i]);
        writer_->Row(cells);
    }
    writer_->End();
}

TAbstractPlainFileSystem& Shell::Store()
{
    // The files are read directly: tables kept open between statements are
    // closed first, so that their files hold everything.
    database_->Manager()->CloseIdleDataManagers();
    return *database_->Manager()->FileAccess().Stores().defaultStore;
}

std::vector<std::string> Shell::TableNames()
{
    std::vector<std::string> names;
    // Tables are found as the store's ".dat" files.
    Store().GetFileNames(".dat", names);
    // Result tables of open queries are no tables of the user's.
    std::erase_if(names, [](const std::string& name) { return name.empty() || name[0] == '@'; });
    auto folded = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    // Sorting compares lower-cased copies, so "b", "A", "c" come out as "A", "b", "c"; names that
    // differ only in case have no fixed order between them.
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
    return names;
}

} // namespace filomark::shell
