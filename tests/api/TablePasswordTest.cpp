// Opening encrypted tables: the password, the session's OnPassword callback.

#include "ComponentTestSupport.h"

namespace filomark::api_test {
namespace {

// Checks that an encrypted table refuses to open with no password or with a wrong one. It then
// checks that the table opens and shows its stored row once the default session's OnPassword
// handler supplies the right password, with the handler asked exactly once.
TEST(TablePasswordTest, MissingWrongAndSuppliedPasswords)
{
    TestDatabase db(false);
    {
        // The inner block ends maker's lifetime before t opens the same table.
        TVellTable maker;
        Bind(maker, db, "Secret");
        maker.FieldDefs().Add("Name", TFieldType::ftString, 10);
        maker.Encrypted = true;
        maker.Password = "right";
        maker.CreateTable();
        maker.Open();
        maker.AppendRecord({TVariant("hidden")});
    }
    TVellTable t;
    Bind(t, db, "Secret");
    ExpectMessage([&] { t.Open(); }, "TVellDataset.OpenTable - no password specified.");
    EXPECT_FALSE(t.Active());
    t.Password = "wrong";
    ExpectMessage([&] { t.Open(); }, "TVellDataset.OpenTable - invalid password.");

    // The session asks once; the handler gives the table its password.
    t.Password.clear();
    int asked = 0;
    // The handler gets the opening dataset as sender and sets cont to true so Open carries on. It
    // is reset to nullptr right after, so later tests using the default session get no handler.
    TVellSession::Default().OnPassword = [&](void* sender, bool& cont) {
        ++asked;
        static_cast<TVellTable*>(static_cast<TVellDataset*>(sender))->Password = "right";
        cont = true;
    };
    t.Open();
    TVellSession::Default().OnPassword = nullptr;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(t.FieldByName("Name").AsString(), "hidden");
}

} // namespace
} // namespace filomark::api_test
