/*
 * Wraps ICU for one locale. It holds a normalized language tag, its ICU id, date and number
 * settings, two collators of different strength and a case map, all built by the constructor and
 * freed by Impl's destructor. Text comparison goes through the collators with a code-point
 * tie-break, case mapping goes through MapCase, and date and time text is forwarded to the
 * DateTimeFormat functions with the locale's settings. A process-wide registry keeps one Locale
 * per tag, created on first request and never destroyed. Current() picks one lazily from the
 * environment, and SetCurrent swaps an atomic pointer under the registry mutex.
 */
#include "platform/Locale.h"

#include "errors/Exception.h"
#include "platform/DateTimeFormat.h"

#include <unicode/ucasemap.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace filomark::platform {

namespace {

const char* const kDefaultLocale = "en-US";

// "de_DE.UTF-8", "de-DE", "C" -> a language tag; empty when not a locale name.
std::string LanguageTagOf(std::string name)
{
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return kDefaultLocale;
    std::replace(name.begin(), name.end(), '_', '-');
    char icuId[ULOC_FULLNAME_CAPACITY];
    int32_t parsed = 0;
    UErrorCode status = U_ZERO_ERROR;
    uloc_forLanguageTag(name.c_str(), icuId, ULOC_FULLNAME_CAPACITY, &parsed, &status);
    // A warning that the output was not terminated means the id filled the buffer exactly, and it
    // is treated as failure.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING ||
        parsed != static_cast<int32_t>(name.size()) || icuId[0] == 0)
        return {};
    char tag[ULOC_FULLNAME_CAPACITY];
    status = U_ZERO_ERROR;
    uloc_toLanguageTag(icuId, tag, ULOC_FULLNAME_CAPACITY, true, &status);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return {};
    return tag;
}

std::string IcuIdOf(const std::string& tag)
{
    char icuId[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_forLanguageTag(tag.c_str(), icuId, ULOC_FULLNAME_CAPACITY, nullptr, &status);
    return U_SUCCESS(status) ? icuId : "en_US";
}

// Returns empty on failure. An empty country makes a bare "en" use the fixed en-US settings in the
// constructor.
std::string LanguageOf(const std::string& icuId)
{
    char language[ULOC_LANG_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(icuId.c_str(), language, ULOC_LANG_CAPACITY, &status);
    return U_SUCCESS(status) ? language : "";
}

std::string CountryOf(const std::string& icuId)
{
    char country[ULOC_COUNTRY_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_getCountry(icuId.c_str(), country, ULOC_COUNTRY_CAPACITY, &status);
    return U_SUCCESS(status) ? country : "";
}

// ICU takes int32_t lengths, so anything larger throws instead of being cast to a wrong or
// negative length.
int32_t IcuLength(std::size_t size)
{
    if (size > static_cast<std::size_t>(INT32_MAX))
        throw EEngineError("Text too long for the locale services");
    return static_cast<int32_t>(size);
}

// The caller owns the returned collator. Impl's destructor closes it.
UCollator* OpenCollator(const std::string& icuId, UCollationStrength strength)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(icuId.c_str(), &status);
    if (U_FAILURE(status))
        throw EEngineError("Cannot open the collator of locale " + icuId);
    ucol_setStrength(collator, strength);
    return collator;
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

int FromCollation(UCollationResult result)
{
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// ICU refuses a null pointer even with length 0, which an empty view may carry.
const char* DataOf(std::string_view text)
{
    return text.empty() ? "" : text.data();
}

const UChar* DataOf(std::u16string_view text)
{
    return text.empty() ? u"" : text.data();
}

// The cut of text after at most count code points.
std::string_view FirstCodePoints(std::string_view text, std::size_t count)
{
    return text.substr(0, Utf8ByteOffset(text, count));
}

} // namespace

// The constructor fills these fields in order. If it throws partway, impl_ is already built, so
// ~Impl runs and frees whatever was opened, skipping the null pointers.
struct Locale::Impl {
    std::string name;
    std::string icuId;
    bool turkish = false;
    FormatSettings settings;
    // Tertiary orders case ("a" < "A" < "b"); secondary ignores it but keeps accents.
    UCollator* caseSensitive = nullptr;
    UCollator* caseInsensitive = nullptr;
    UCaseMap* caseMap = nullptr;

    ~Impl()
    {
        if (caseMap)
            ucasemap_close(caseMap);
        if (caseInsensitive)
            ucol_close(caseInsensitive);
        if (caseSensitive)
            ucol_close(caseSensitive);
    }

    // Case-insensitive comparison uses the secondary collator and stops there, so "a" and "A"
    // compare 0. Only the case-sensitive path breaks ties.
    int Compare(std::string_view a, std::string_view b, bool ignoreCase) const
    {
        if (a == b)
            return 0;
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result =
            ucol_strcollUTF8(ignoreCase ? caseInsensitive : caseSensitive, DataOf(a),
                             IcuLength(a.size()), DataOf(b), IcuLength(b.size()), &status);
        if (U_FAILURE(status))
            throw EEngineError("Cannot compare text in locale " + name);
        if (result != UCOL_EQUAL || ignoreCase)
            return FromCollation(result);
        // Text the collator cannot tell apart (ignorable characters, other
        // normal forms) is still different text: code-point order decides, so
        // equal means identical and keys stay distinct.
        return Sign(a.compare(b));
    }
};

// English with the US or no country gets the fixed en-US settings; "en-GB" and every other locale
// go through ICU. "C" is normalized to "en-US" first.
Locale::Locale(const std::string& name) : impl_(std::make_unique<Impl>())
{
    impl_->name = LanguageTagOf(name);
    if (impl_->name.empty())
        throw EEngineError("Unknown locale \"" + name + "\"");
    impl_->icuId = IcuIdOf(impl_->name);
    const std::string language = LanguageOf(impl_->icuId);
    const std::string country = CountryOf(impl_->icuId);
    impl_->turkish = language == "tr";
    impl_->settings = language == "en" && (country == "US" || country.empty())
                          ? EnglishUSFormatSettings()
                          : FormatSettingsFromIcu(impl_->icuId.c_str());
    impl_->caseSensitive = OpenCollator(impl_->icuId, UCOL_TERTIARY);
    impl_->caseInsensitive = OpenCollator(impl_->icuId, UCOL_SECONDARY);
    UErrorCode status = U_ZERO_ERROR;
    impl_->caseMap = ucasemap_open(impl_->icuId.c_str(), 0, &status);
    if (U_FAILURE(status))
        throw EEngineError("Cannot open the case mapping of locale " + impl_->name);
}

Locale::~Locale() = default;

namespace {

// Every locale handed out stays alive for the life of the process, so a
// reference from Current() never dangles when another thread pins a new one.
std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: code running during exit may still ask for Current().
std::vector<std::unique_ptr<Locale>>& Registry()
{
    static auto* locales = new std::vector<std::unique_ptr<Locale>>();
    return *locales;
}

// Null until the first Current() or SetCurrent(). Once set, it always points into Registry().
std::atomic<const Locale*> currentLocale{nullptr};

// Callers must hold RegistryMutex. Lookup is by normalized tag, and a new Locale is built from the
// raw name. If that constructor throws, the registry is left unchanged; an unparsable name yields
// an empty tag, matches nothing, and throws there.
const Locale& RegisteredLocale(const std::string& name)
{
    const std::string tag = LanguageTagOf(name);
    for (const auto& locale : Registry())
        if (locale->Name() == tag)
            return *locale;
    Registry().push_back(std::make_unique<Locale>(name));
    return *Registry().back();
}

} // namespace

// The first variable that is set and non-empty wins, even if it names no usable locale, and
// Current() handles that case.
std::string Locale::NameFromEnvironment()
{
    for (const char* variable : {"FILOMARK_LOCALE", "LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != 0)
            return value;
    }
    return kDefaultLocale;
}

// The first load runs without the lock. The second, under the lock, picks up a pointer stored by
// another thread in between, so only one choice is ever made.
const Locale& Locale::Current()
{
    if (const Locale* locale = currentLocale.load(std::memory_order_acquire))
        return *locale;
    std::lock_guard<std::mutex> lock(RegistryMutex());
    if (const Locale* locale = currentLocale.load(std::memory_order_acquire))
        return *locale;
    const Locale* chosen = nullptr;
    try {
        chosen = &RegisteredLocale(NameFromEnvironment());
    } catch (const Exception&) {
        // An environment naming no usable locale runs as the default one.
        chosen = &RegisteredLocale(kDefaultLocale);
    }
    currentLocale.store(chosen, std::memory_order_release);
    return *chosen;
}

// An unknown name throws before the store, leaving the current locale as it was. References handed
// out before stay valid.
void Locale::SetCurrent(const std::string& name)
{
    std::lock_guard<std::mutex> lock(RegistryMutex());
    currentLocale.store(&RegisteredLocale(name), std::memory_order_release);
}

const std::string& Locale::Name() const
{
    return impl_->name;
}

bool Locale::IsTurkish() const
{
    return impl_->turkish;
}

const FormatSettings& Locale::Settings() const
{
    return impl_->settings;
}

int Locale::CompareStr(std::string_view a, std::string_view b) const
{
    return impl_->Compare(a, b, false);
}

int Locale::CompareText(std::string_view a, std::string_view b) const
{
    return impl_->Compare(a, b, true);
}

// Example: with count 3, "abcd" and "abcx" both cut to "abc" and compare 0.
int Locale::CompareFirst(std::string_view a, std::string_view b, std::size_t count,
                         bool caseInsensitive) const
{
    return impl_->Compare(FirstCodePoints(a, count), FirstCodePoints(b, count), caseInsensitive);
}

// Same rules as Impl::Compare for UTF-16 text. Here the tie-break uses code-point order, so
// surrogate pairs sort as their UTF-8 forms would.
int Locale::CompareWide(std::u16string_view a, std::u16string_view b, bool caseInsensitive) const
{
    if (a == b)
        return 0;
    const UCollationResult result =
        ucol_strcoll(caseInsensitive ? impl_->caseInsensitive : impl_->caseSensitive, DataOf(a),
                     IcuLength(a.size()), DataOf(b), IcuLength(b.size()));
    if (result != UCOL_EQUAL || caseInsensitive)
        return FromCollation(result);
    return Sign(u_strCompare(DataOf(a), IcuLength(a.size()), DataOf(b), IcuLength(b.size()), true));
}

namespace {

using Utf8CaseFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t,
                                     UErrorCode*);
using Utf16CaseFunction = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*,
                                      UErrorCode*);

// The first buffer is 1.5 times the text plus 8, e.g. 23 bytes for 10. On overflow ICU returns the
// exact length needed, and the second call uses it. Empty text returns without calling ICU.
std::string MapCase(const UCaseMap* caseMap, Utf8CaseFunction map, std::string_view text)
{
    if (text.empty())
        return {};
    // Case mapping may grow the text (ß -> SS); one retry with the exact size.
    std::string out(text.size() + text.size() / 2 + 8, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = map(caseMap, out.data(), IcuLength(out.size()), text.data(),
                         IcuLength(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(length), '\0');
        status = U_ZERO_ERROR;
        length = map(caseMap, out.data(), length, text.data(), IcuLength(text.size()), &status);
    }
    if (U_FAILURE(status))
        throw EEngineError("Cannot change the case of text");
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Takes the ICU locale id rather than a case map. Both variants therefore apply the locale's own
// rules, such as Turkish dotted and dotless i.
std::u16string MapCase(const std::string& icuId, Utf16CaseFunction map, std::u16string_view text)
{
    if (text.empty())
        return {};
    std::u16string out(text.size() + text.size() / 2 + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = map(out.data(), IcuLength(out.size()), text.data(), IcuLength(text.size()),
                         icuId.c_str(), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(length), u'\0');
        status = U_ZERO_ERROR;
        length = map(out.data(), length, text.data(), IcuLength(text.size()), icuId.c_str(),
                     &status);
    }
    if (U_FAILURE(status))
        throw EEngineError("Cannot change the case of text");
    out.resize(static_cast<std::size_t>(length));
    return out;
}

} // namespace

std::string Locale::UpperCase(std::string_view text) const
{
    return MapCase(impl_->caseMap, &ucasemap_utf8ToUpper, text);
}

std::string Locale::LowerCase(std::string_view text) const
{
    return MapCase(impl_->caseMap, &ucasemap_utf8ToLower, text);
}

std::u16string Locale::UpperCase(std::u16string_view text) const
{
    return MapCase(impl_->icuId, &u_strToUpper, text);
}

std::u16string Locale::LowerCase(std::u16string_view text) const
{
    return MapCase(impl_->icuId, &u_strToLower, text);
}

std::string Locale::FormatDateTime(std::string_view pattern, double calendar) const
{
    return FormatCalendar(impl_->settings, pattern, calendar);
}

std::string Locale::DateToStr(double calendar) const
{
    return FormatCalendar(impl_->settings, impl_->settings.ShortDateFormat, calendar);
}

std::string Locale::TimeToStr(double calendar) const
{
    return FormatCalendar(impl_->settings, impl_->settings.LongTimeFormat, calendar);
}

std::string Locale::DateTimeToStr(double calendar) const
{
    return FormatCalendar(impl_->settings, "c", calendar);
}

// The three parsers forward with this locale's settings and leave calendar unchanged when they
// fail.
bool Locale::TryStrToDate(std::string_view text, double& calendar) const
{
    return TryParseDate(impl_->settings, text, calendar);
}

bool Locale::TryStrToTime(std::string_view text, double& calendar) const
{
    return TryParseTime(impl_->settings, text, calendar);
}

bool Locale::TryStrToDateTime(std::string_view text, double& calendar) const
{
    return TryParseDateTime(impl_->settings, text, calendar);
}

} // namespace filomark::platform
