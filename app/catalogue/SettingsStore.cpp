/*
 * Keeps named settings in the catalogue's Const table, one row per name, with TypeConst choosing
 * which of ValueInt, ValueStr or ValueDt holds the value. GetConst returns a stored value as text,
 * or writes the default and returns that; SetConst updates the stored row or inserts one. Both
 * start with StoredType, which also points the shared query at the given alias. The read helpers
 * close the query before returning.
 */
#include "app/catalogue/SettingsStore.h"

#include "api/TVellQuery.h"
#include "app/catalogue/CatalogueComponents.h"
#include "app/catalogue/CatalogueDates.h"
#include "app/catalogue/SqlText.h"

namespace filomark {

namespace {

QString WhereName(const QString& name)
{
    return QStringLiteral(" Where NmConst=") + SqlString(name);
}

// The stored type of a setting; 0 when it has no row.
int StoredType(TVellQuery& query, const QString& alias, const QString& name)
{
    // The query is closed before its database name is changed to the alias.
    query.Close();
    query.SetDatabaseName(ToEngineText(alias));
    OpenStatement(query, QStringLiteral("Select TypeConst From Const") + WhereName(name));
    const int type = query.IsEmpty() ? 0 : query.FieldByName("TypeConst").AsInteger();
    query.Close();
    return type;
}

bool IsKnownType(int type)
{
    return type == SettingInteger || type == SettingText || type == SettingDateTime;
}

QString ReadStored(TVellQuery& query, const QString& name, int type)
{
    // Indexed by type, so only the three known types may reach this; index 0 is never used.
    static const char* const columns[] = {"", "ValueInt", "ValueStr", "ValueDt"};
    OpenStatement(query, QStringLiteral("Select %1 as ValueConst From Const").arg(QLatin1String(columns[type]))
                             + WhereName(name));
    QString value;
    if (!query.IsEmpty()) {
        TField& field = query.FieldByName("ValueConst");
        if (type == SettingInteger)
            value = QString::number(field.AsInteger());
        else if (type == SettingText)
            value = FromEngineText(field.AsString());
        else if (!field.IsNull())
            value = DisplayDateTime(field.AsDateTime());
    }
    query.Close();
    return value;
}

void InsertSetting(TVellQuery& query, const QString& name, int type, int integerValue, const QString& textValue,
                   double dateTimeValue)
{
    OpenStatement(query, QStringLiteral("Select Max(IdConst) as IdConstMax From Const"));
    // The new id is one more than the largest: after the thirteen creation rows it is 14.
    const int largest = query.IsEmpty() ? 0 : query.FieldByName("IdConstMax").AsInteger();
    query.Close();
    // All three value columns are written whatever the type. The unused columns keep the values
    // passed in, which is why callers give a date-time even for text settings.
    ExecStatement(query,
                  SqlLines({QStringLiteral("Insert into Const (IdConst,NmConst,TypeConst,ValueInt,ValueStr,ValueDt)"),
                            QStringLiteral(" values(%1,").arg(largest + 1) + SqlString(name)
                                + QStringLiteral(",%1,%2,").arg(type).arg(integerValue) + SqlString(textValue)
                                + QLatin1Char(',') + SqlString(DateTimeText(dateTimeValue)) + QLatin1Char(')')}));
}

} // namespace

QString GetConst(TVellQuery& query, const QString& alias, const QString& name, int type, int defaultInteger,
                 const QString& defaultText, double defaultDateTime)
{
    const int stored = StoredType(query, alias, name);
    // A stored type outside the three known types is treated as no row.
    if (IsKnownType(stored))
        return ReadStored(query, name, stored);
    // With an unknown requested type and no row, nothing is written and the result is empty.
    if (!IsKnownType(type))
        return {};
    InsertSetting(query, name, type, defaultInteger, defaultText, defaultDateTime);
    // The default just written is returned formatted the way ReadStored would give it.
    if (type == SettingInteger)
        return QString::number(defaultInteger);
    if (type == SettingText)
        return defaultText;
    return DisplayDateTime(defaultDateTime);
}

void SetConst(TVellQuery& query, const QString& alias, const QString& name, int type, int integerValue,
              const QString& textValue, double dateTimeValue)
{
    const int stored = StoredType(query, alias, name);
    // The stored type picks the column, and the type argument is ignored. SetInteger on a name
    // kept as text, for example, updates ValueStr with the empty text it passes.
    switch (stored) {
    case SettingText:
        ExecStatement(query, QStringLiteral("Update Const Set ValueStr=") + SqlString(textValue) + WhereName(name));
        return;
    case SettingInteger:
        ExecStatement(query, QStringLiteral("Update Const Set ValueInt=%1").arg(integerValue) + WhereName(name));
        return;
    case SettingDateTime:
        ExecStatement(query, QStringLiteral("Update Const Set ValueDt=") + SqlString(DateTimeText(dateTimeValue))
                                 + WhereName(name));
        return;
    default:
        // With no row, a row is inserted under the requested type.
        InsertSetting(query, name, type, integerValue, textValue, dateTimeValue);
    }
}

} // namespace filomark
