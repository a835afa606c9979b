// Services the query planner takes from expressions: join keys, push-down of
// conjuncts, alias resolution.
#include "errors/VTblException.h"
#include "sql/expressions/FakeRowSource.h"
#include "sql/expressions/TVTblExpression.h"

#include <gtest/gtest.h>

namespace filomark {
namespace {

using testing::FakeRowSource;

class PlannerServicesTest : public ::testing::Test {
protected:
    // IdRes exists in both inputs, IdCat only in link_ and NmRes only in res_. An unqualified
    // IdRes is therefore ambiguous, while the other two unqualified names each belong to one
    // input.
    void SetUp() override
    {
        link_.Add("Link", "IdRes", ftInteger);
        link_.Add("Link", "IdCat", ftInteger);
        res_.Add("Res", "IdRes", ftInteger);
        res_.Add("Res", "NmRes", ftString, 70);
    }

    // The expression is neither checked for a full parse nor bound. The lexer stays alive in the
    // fixture until the next call.
    TVTblExpression Condition(const std::string& text)
    {
        lexer_ = std::make_unique<TVellLexer>(text);
        lexer_->NextCommand();
        TVTblExpression e;
        e.ParseCondition(*lexer_);
        return e;
    }

    FakeRowSource link_, res_;
    std::unique_ptr<TVellLexer> lexer_;
};

TEST_F(PlannerServicesTest, EqualitiesBetweenInputsBecomeJoinKeys)
{
    // Link.IdCat=5 refers to one input only and yields no key, so the three equalities give two
    // keys.
    auto where = Condition("Link.IdRes=Res.IdRes and Link.IdCat=5 and NmRes = Link.IdCat");
    auto keys = where.ExtractJoinKeys(link_, res_);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].Left->QualifiedName(), "Link.IdRes");
    EXPECT_EQ(keys[0].Right->QualifiedName(), "Res.IdRes");
    // Written right-to-left, the pair still comes out left input first.
    EXPECT_EQ(keys[1].Left->QualifiedName(), "Link.IdCat");
    EXPECT_EQ(keys[1].Right->QualifiedName(), "NmRes");

    auto single = Condition("Res.IdRes = Link.IdRes");
    EXPECT_EQ(single.ExtractJoinKeys(link_, res_).size(), 1u);
    EXPECT_TRUE(single.Root()->IsJoinCondition(link_, res_));
    // An equality under OR gives no join key.
    auto ored = Condition("Link.IdRes=Res.IdRes Or Link.IdCat=5");
    EXPECT_TRUE(ored.ExtractJoinKeys(link_, res_).empty());

    // The ambiguous IdRes is reported with one code when it is on the left of the equality and
    // another when it is on the right.
    auto ambiguous = Condition("IdRes = NmRes");
    try {
        ambiguous.ExtractJoinKeys(link_, res_);
        FAIL();
    } catch (const VTblException& e) {
        EXPECT_EQ(e.NativeError(), 1054);
        EXPECT_NE(std::string(e.what()).find("Ambiguous field reference to 'IdRes'"), std::string::npos);
    }
    auto ambiguousRight = Condition("NmRes = IdRes");
    try {
        ambiguousRight.ExtractJoinKeys(link_, res_);
        FAIL();
    } catch (const VTblException& e) {
        EXPECT_EQ(e.NativeError(), 1055);
    }
}

TEST_F(PlannerServicesTest, ConjunctsMoveToTheInputTheyBelongTo)
{
    auto where = Condition("Link.IdRes=Res.IdRes and Link.IdCat=5 and NmRes Like 'a%' and IdCat > 1");
    // TakeConjunctsFor removes from where each conjunct whose fields all belong to the given input
    // and returns them ANDed. The unqualified IdCat goes with link_, the only input that has it,
    // and the join equality stays behind.
    TVTblExpression forLink = where.TakeConjunctsFor(link_);
    EXPECT_EQ(forLink.Text(), "(Link.IdCat = 5 AND IdCat > 1)");
    TVTblExpression forRes = where.TakeConjunctsFor(res_);
    EXPECT_EQ(forRes.Text(), "NmRes LIKE 'a%'");
    EXPECT_EQ(where.Text(), "Link.IdRes = Res.IdRes");
    // A second take for the same input finds nothing left and returns an empty expression.
    EXPECT_TRUE(where.TakeConjunctsFor(res_).IsEmpty());

    auto whole = Condition("Link.IdCat = 5");
    TVTblExpression moved = whole.TakeConjunctsFor(link_);
    EXPECT_TRUE(whole.IsEmpty());
    EXPECT_EQ(moved.Text(), "Link.IdCat = 5");

    // ReleaseRoot hands the temporary condition's tree to AddConjunct, which ANDs it onto moved.
    // IdRes resolves in both inputs but Link.IdCat does not resolve in res_, so moved can be
    // evaluated within link_ only.
    moved.AddConjunct(Condition("IdRes > 2").ReleaseRoot());
    EXPECT_EQ(moved.Text(), "(Link.IdCat = 5 AND IdRes > 2)");
    EXPECT_TRUE(moved.CanEvaluateWithin(link_));
    EXPECT_FALSE(moved.CanEvaluateWithin(res_));
}

TEST_F(PlannerServicesTest, AliasesOfPlainFieldsResolve)
{
    auto having = Condition("Title Like 'a%' And R.Title = 1 And [Other Name] = 2");
    // The alias "title" matches "Title" regardless of case and becomes the field Res.NmRes. The
    // qualified R.Title and the bracketed name are left as written.
    having.ResolveAliases({{"title", "Res", "NmRes"}});
    EXPECT_EQ(having.Text(), "(Res.NmRes LIKE 'a%' AND R.Title = 1 AND [Other Name] = 2)");
}

} // namespace
} // namespace filomark
