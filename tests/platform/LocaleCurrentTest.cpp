/*
 * Tests locale names and the process-wide current locale. POSIX names and language tags are
 * normalized to one tag, and invalid names throw. A locale name is chosen from environment
 * variables in a fixed precedence. SetCurrent switches the locale and reuses the existing object
 * for an equivalent name, and a failed call keeps the old one. Several threads reading Current
 * must see one consistent locale. EnvironmentTest and PinnedLocale restore whatever each test
 * changes.
 */
#include "platform/Locale.h"

#include "errors/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace filomark;
using namespace filomark::platform;

namespace {

// Sets environment variables for one test and puts the old values back.
class EnvironmentTest : public ::testing::Test {
protected:
    void Set(const char* name, const char* value)
    {
        // The old value is saved before the change. A null value unsets the variable.
        const char* old = std::getenv(name);
        saved_.push_back({name, old != nullptr, old ? old : ""});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    void TearDown() override
    {
        // Restoring in reverse order means a variable Set twice ends up with the value it had
        // before the test.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->existed)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name;
        bool existed;
        std::string value;
    };
    std::vector<Saved> saved_;
};

// Pins a locale for one test and restores the one the run started with.
class PinnedLocale {
public:
    // The destructor restores the starting locale even when an assertion ends the test early.
    explicit PinnedLocale(const std::string& name) : previous_(Locale::Current().Name())
    {
        Locale::SetCurrent(name);
    }
    ~PinnedLocale() { Locale::SetCurrent(previous_); }

private:
    std::string previous_;
};

} // namespace

TEST(LocaleNames, PosixAndTagNamesMeanTheSameLocale)
{
    struct Case {
        const char* given;
        const char* name;
    } cases[] = {
        {"de-DE", "de-DE"}, {"de_DE.UTF-8", "de-DE"}, {"tr_TR", "tr-TR"},
        {"C", "en-US"},     {"POSIX", "en-US"},       {"", "en-US"},
        {"C.UTF-8", "en-US"}, {"fr_FR@euro", "fr-FR"},
    };
    // The codeset and modifier are dropped, and C, POSIX, C.UTF-8 and the empty name all map to
    // en-US.
    for (const Case& c : cases)
        EXPECT_EQ(Locale(c.given).Name(), c.name) << c.given;
    EXPECT_THROW(Locale("not a locale!"), EEngineError);
}

TEST_F(EnvironmentTest, OwnVariableFirstThenThePosixOnes)
{
    Set("FILOMARK_LOCALE", "tr-TR");
    Set("LC_ALL", "de_DE.UTF-8");
    Set("LC_COLLATE", "fr_FR.UTF-8");
    Set("LANG", "ru_RU.UTF-8");
    // Precedence: FILOMARK_LOCALE, then LC_ALL, LC_COLLATE and LANG, with en-US as the fallback.
    // An empty value counts as unset, and names are returned as found.
    EXPECT_EQ(Locale::NameFromEnvironment(), "tr-TR");
    Set("FILOMARK_LOCALE", "");
    EXPECT_EQ(Locale::NameFromEnvironment(), "de_DE.UTF-8");
    Set("LC_ALL", nullptr);
    EXPECT_EQ(Locale::NameFromEnvironment(), "fr_FR.UTF-8");
    Set("LC_COLLATE", nullptr);
    EXPECT_EQ(Locale::NameFromEnvironment(), "ru_RU.UTF-8");
    Set("LANG", nullptr);
    EXPECT_EQ(Locale::NameFromEnvironment(), "en-US");
}

TEST(LocaleCurrent, SetCurrentPinsAndReusesLocales)
{
    const std::string before = Locale::Current().Name();
    const Locale* german = nullptr;
    {
        PinnedLocale pin("de-DE");
        german = &Locale::Current();
        EXPECT_EQ(german->Name(), "de-DE");
        // The German settings use a decimal comma.
        EXPECT_EQ(german->FloatToStr(0.5), "0,5");
        Locale::SetCurrent("de_DE.UTF-8");
        // An equivalent name reuses the same object, so a reference taken earlier stays valid.
        EXPECT_EQ(&Locale::Current(), german);
        EXPECT_THROW(Locale::SetCurrent("not a locale!"), EEngineError);
        EXPECT_EQ(&Locale::Current(), german);
    }
    EXPECT_EQ(Locale::Current().Name(), before);
}

TEST(LocaleCurrent, ReadersOnSeveralThreadsAgree)
{
    const Locale& locale = Locale::Current();
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    // Each thread adds to its own slot over 200 rounds, so the threads never write to the same
    // counter. The counts are checked after join.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const Locale& current = Locale::Current();
                failures[t] += &current != &locale;
                failures[t] += current.CompareStr("a", "A") >= 0;
                // This counts a failure only if CompareText treats Straße and STRASSE as equal
                // while UpperCase does not produce STRASSE.
                failures[t] += current.CompareText("Straße", "STRASSE") == 0 &&
                               current.UpperCase("straße") != "STRASSE";
                failures[t] += current.UpperCase("é") != "É";
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
