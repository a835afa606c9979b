#pragma once

#include "sql/parser/TVellParser.h"

#include <memory>
#include <string>
#include <vector>

namespace filomark {

enum JoinType : std::uint8_t {
    jtCross = 0,
    jtInner = 1,
    jtLeftOuter = 3,
    jtRightOuter = 4,
    jtFullOuter = 5,
};

struct TVellJoin;

// A table in FROM (or a parenthesised reference) with the joins that follow
// it, in order: the first join joins this table to the next one, each later
// join adds its table to the result so far.
struct TVellTableRef {
    std::string DatabaseName;   // the name before '.', when two names are given
    std::string TableName;
    std::string Alias;
    std::string Password;
    bool InMemory = false;
    std::unique_ptr<TVellTableRef> Inner;   // '(' table-ref ')'
    std::vector<TVellJoin> Joins;
};

struct TVellJoin {
    JoinType Type = jtInner;
    bool Natural = false;
    std::unique_ptr<TVellTableRef> Table;
    TVTblExpression On;                     // empty without ON
    std::vector<std::string> UsingColumns;
};

struct TVellSelectItem {
    TVTblExpression Expression;   // empty for a star item
    std::string Alias;
    bool IsStar = false;          // '*' or table '.' '*'
    std::string StarTable;
};

struct TVellFieldRef {
    std::string TableName;
    std::string FieldName;
};

struct TVellSortItem {
    std::string TableName;
    std::string FieldName;
    bool Descending = false;
};

// One SELECT (also the SELECT that UPDATE and DELETE rewrite themselves into).
class TVellSQLSelect : public TVellParser {
public:
    // Parses from the current token (SELECT) up to the first token that
    // cannot continue the SELECT.
    explicit TVellSQLSelect(TVellLexer& lexer);

    bool Distinct = false;
    int TopCount = -1;   // maximum number of rows, -1 without TOP
    int TopFirst = -1;   // 1-based first row delivered, -1 when not given
    bool SelectAll = false;
    std::vector<TVellSelectItem> Items;
    bool HasInto = false;
    bool IntoMemory = false;
    std::string IntoDatabase;
    std::string IntoTable;
    std::vector<std::unique_ptr<TVellTableRef>> From;
    TVTblExpression Where;
    std::vector<TVellFieldRef> GroupBy;
    TVTblExpression Having;
    std::vector<TVellSortItem> OrderBy;

private:
    void ParseTop();
    void ParseSelectList();
    bool ParseStarItem(TVellSelectItem& item);
    void ParseInto();
    void ParseFrom();
    std::unique_ptr<TVellTableRef> ParseTableRef(int missingCode, bool withJoins = true);
    void ParseJoins(TVellTableRef& ref);
    void ParseGroupBy();
    void ParseOrderBy();
};

enum SetOperation : std::uint8_t { soUnion = 0, soIntersect = 1, soExcept = 2 };

// A node of a query expression: a SELECT, or a set operation of two nodes.
struct TVellQueryNode {
    std::unique_ptr<TVellSQLSelect> Select;
    SetOperation Operation = soUnion;
    bool All = false;
    bool Corresponding = false;
    std::vector<std::string> CorrespondingColumns;
    std::unique_ptr<TVellQueryNode> Left;
    std::unique_ptr<TVellQueryNode> Right;
};

// A query expression statement: SELECT with UNION, EXCEPT, MINUS, INTERSECT.
class TVellSQLUnion : public TVellSQLCommand {
public:
    // 'wholeCommand': the query must use up the command (1006 otherwise).
    explicit TVellSQLUnion(TVellLexer& lexer, bool wholeCommand = true);

    std::unique_ptr<TVellQueryNode> Root;
    // The SELECT when the query is a single one, else null.
    TVellSQLSelect* SingleSelect() const { return Root && Root->Select ? Root->Select.get() : nullptr; }

private:
    std::unique_ptr<TVellQueryNode> ParseQuery();
    std::unique_ptr<TVellQueryNode> ParseTerm();
    std::unique_ptr<TVellQueryNode> ParsePrimary();
    void ParseSetOptions(TVellQueryNode& node);
};

} // namespace filomark
