#pragma once

#include <QString>

namespace filomark {

class TVellQuery;

// Types of a catalogue setting: the column of Const that holds its value.
enum SettingType : int {
    SettingInteger = 1,
    SettingText = 2,
    SettingDateTime = 3,
};

// The settings of a catalogue, one row of its Const table each, read and
// written through the settings query on the database named by alias.
//
// GetConst returns the stored value as text (an integer in decimal, a text as
// stored, a date-time as the locale shows it); the stored type decides which
// column is read. A missing setting is created with the defaults and the
// default of the requested type is returned.
QString GetConst(TVellQuery& query, const QString& alias, const QString& name, int type, int defaultInteger,
                 const QString& defaultText, double defaultDateTime);

// Writes the value of the stored type's column (not the requested one); a
// missing setting is created carrying the values given.
void SetConst(TVellQuery& query, const QString& alias, const QString& name, int type, int integerValue,
              const QString& textValue, double dateTimeValue);

} // namespace filomark
