/*
 * Moves typed values between statements and the fields of a cursor. ValueOfField reads a field
 * into a TVellValue; on the way back ConvertForField must run before StoreValue, because
 * StoreValue picks its setter by the converted value's type. BLOB and byte fields travel as
 * ftString in both directions, and BCD travels as a float. RowIdentifierTaken checks a row
 * identifier either through the table's "@" index on the row id column or by scanning every
 * record.
 */
#include "query/FieldValues.h"

#include "api/StorageAccess.h"
#include "api/TVellDataset.h"
#include "platform/Locale.h"
#include "storage/ByteIO.h"

namespace filomark {

TVellValue ValueOfField(const TField& field)
{
    TVellValue value;
    const auto type = static_cast<std::uint8_t>(field.DataType());
    if (field.IsNull()) {
        // A NULL BLOB is typed as ftString, the type ConvertForField gives BLOB columns; any other
        // NULL keeps the field's type.
        value.SetNull(IsBlobFieldType(field.DataType()) ? static_cast<std::uint8_t>(ftString) : type);
        return value;
    }
    switch (field.DataType()) {
    case TFieldType::ftSmallint: value.SetSmallInt(static_cast<std::int16_t>(field.AsInteger())); break;
    case TFieldType::ftInteger: value.SetInteger(field.AsInteger()); break;
    case TFieldType::ftWord: value.SetWord(static_cast<std::uint16_t>(field.AsInteger())); break;
    case TFieldType::ftAutoInc: value.SetAutoInc(field.AsInteger()); break;
    case TFieldType::ftLargeint: value.SetLargeInt(field.AsLargeInt()); break;
    case TFieldType::ftBoolean: value.SetBoolean(field.AsBoolean()); break;
    case TFieldType::ftFloat:
    case TFieldType::ftBCD: value.SetFloat(field.AsFloat()); break;
    case TFieldType::ftCurrency: value.SetCurrency(field.AsFloat()); break;
    case TFieldType::ftDate: value.SetDate(field.AsDateTime()); break;
    case TFieldType::ftTime: value.SetTime(field.AsDateTime()); break;
    case TFieldType::ftDateTime: value.SetDateTime(field.AsDateTime()); break;
    // AsString gives UTF-8 here, and ill-formed bytes become replacement characters in the UTF-16
    // value.
    case TFieldType::ftWideString: value.SetWideString(platform::Utf8ToUtf16(field.AsString())); break;
    default: {
        // Text, and the bytes of BLOB and byte fields, travel as text.
        const TFieldData bytes = field.AsBytes();
        // The bytes are copied as they stand, with no check that they are valid UTF-8.
        value.SetString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        break;
    }
    }
    return value;
}

TField& FieldForColumn(TVellDataset& cursor, const std::string& name)
{
    if (TField* field = cursor.FindField(name))
        return *field;
    // A field the cursor has not created yet is looked up through the data manager before
    // FieldByName is asked for it.
    if (cursor.DataManager())
        cursor.DataManager()->InternalGetFieldNo(name, true);
    return cursor.FieldByName(name);
}

TVellValue ConvertForField(const TVellValue& value, const TField& field)
{
    TVellValue converted(value);
    const TFieldType type = field.DataType();
    if (IsBlobFieldType(type) || type == TFieldType::ftBytes || type == TFieldType::ftVarBytes) {
        // BLOB and byte columns take the value's text.
        converted.ConvertTo(ftString);
        return converted;
    }
    // BCD has no value type of its own here and is converted to ftFloat, the same type
    // ValueOfField reads it as.
    converted.ConvertTo(static_cast<std::uint8_t>(type == TFieldType::ftBCD ? TFieldType::ftFloat : type));
    return converted;
}

void StoreValue(TField& field, const TVellValue& v)
{
    // NULL clears the field whatever its type.
    if (v.IsNull()) {
        field.Clear();
        return;
    }
    switch (v.Type()) {
    case ftString: {
        const std::string_view text = v.StringData();
        // Byte and BLOB targets get the raw bytes of the text; any other field gets it as a
        // string.
        if (IsBlobFieldType(field.DataType()) || field.DataType() == TFieldType::ftBytes ||
            field.DataType() == TFieldType::ftVarBytes)
            field.SetAsBytes(TFieldData(text.begin(), text.end()));
        else
            field.SetAsString(std::string(text));
        break;
    }
    case ftWideString: field.SetAsString(platform::Utf16ToUtf8(v.WideData())); break;
    case ftLargeint: field.SetAsLargeInt(v.IntegerData()); break;
    case ftSmallint:
    case ftInteger:
    case ftWord:
    // The integer is narrowed to 32 bits for every integer type except ftLargeint.
    case ftAutoInc: field.SetAsInteger(static_cast<std::int32_t>(v.IntegerData())); break;
    // Any nonzero integer stores true.
    case ftBoolean: field.SetAsBoolean(v.IntegerData() != 0); break;
    case ftFloat:
    case ftCurrency: field.SetAsFloat(v.FloatData()); break;
    case ftDate:
    case ftTime:
    case ftDateTime: field.SetAsDateTime(v.CalendarValue()); break;
    default: field.SetAsString(v.AsString()); break;
    }
}

bool RowIdentifierTaken(TVellDataManager& table, std::int32_t rowId)
{
    const std::int32_t indexNo = table.FindIndex("@" + table.RowIdName());
    if (indexNo < 0) {
        // Without that index every record is read, so the cost grows with RecordCount.
        for (std::int32_t r = 0; r < table.RecordCount(); ++r)
            if (storage_bytes::GetI32(table.GetRecord(r) + table.RowIdOffset()) == rowId)
                return true;
        return false;
    }
    if (!table.Index(indexNo).Built)
        table.BuildIndex(indexNo);
    // The key is a whole zeroed record slot with only the row identifier filled in.
    std::vector<std::uint8_t> key(static_cast<std::size_t>(table.SlotSize()), 0);
    storage_bytes::PutI32(key.data() + table.RowIdOffset(), rowId);
    const std::int32_t position = table.SearchKey(key.data(), indexNo, 1, true, true);
    const auto& records = table.Index(indexNo).Records;
    // A position outside the index's records means no record has that identifier.
    if (position < 0 || position >= static_cast<std::int32_t>(records.size()))
        return false;
    const std::int32_t recordNo = records[static_cast<std::size_t>(position)];
    // The record at the position found is compared again, so a search that stops on a neighbouring
    // key does not count as a match.
    return storage_bytes::GetI32(table.GetRecord(recordNo) + table.RowIdOffset()) == rowId;
}

} // namespace filomark
