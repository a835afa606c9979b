/*
 * Maps each field type to a move kind and copies a non-null value from one field into another by
 * that kind. When both fields share a type and the kind is not None, the stored data is copied
 * unchanged. Otherwise the value passes through the accessor pair for its kind, and the target
 * field converts it. BLOB values take a separate path that picks the target's setter by the
 * target's type.
 */
#include "api/FieldValueMove.h"


namespace filomark {

TValueMoveKind ValueMoveKindOf(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString: return TValueMoveKind::Text;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftLargeint: return TValueMoveKind::Integer;
    case TFieldType::ftBoolean: return TValueMoveKind::Boolean;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD: return TValueMoveKind::Float;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return TValueMoveKind::DateTime;
    case TFieldType::ftAutoInc: return TValueMoveKind::AutoInc;
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes: return TValueMoveKind::Bytes;
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo: return TValueMoveKind::Blob;
    // Unlisted types map to None, and MoveFieldValue then moves nothing, even between two columns
    // of the same type.
    default: return TValueMoveKind::None;
    }
}

namespace {

void MoveBlob(const TField& from, TField& to)
{
    TFieldData data;
    // A value that cannot be read leaves the target as it was.
    if (!from.GetData(data))
        return;
    if (IsBlobFieldType(to.DataType()))
        to.SetData(&data);
    else if (to.DataType() == TFieldType::ftString || to.DataType() == TFieldType::ftWideString)
        to.SetAsString(std::string(data.begin(), data.end()));
    else
        to.SetAsBytes(data);
}

} // namespace

void MoveFieldValue(const TField& from, TField& to, TValueMoveKind kind)
{
    if (from.IsNull())
        return;
    // Between columns of one type the stored form moves unchanged, so no
    // value is bent by a round trip through another representation.
    if (from.DataType() == to.DataType() && kind != TValueMoveKind::None) {
        TFieldData data;
        // If the data cannot be read, the target is left unchanged.
        if (from.GetData(data))
            to.SetData(&data);
        return;
    }
    switch (kind) {
    case TValueMoveKind::Text: to.SetAsString(from.AsString()); break;
    case TValueMoveKind::Integer: to.SetAsLargeInt(from.AsLargeInt()); break;
    case TValueMoveKind::Boolean: to.SetAsBoolean(from.AsBoolean()); break;
    case TValueMoveKind::Float: to.SetAsFloat(from.AsFloat()); break;
    case TValueMoveKind::DateTime: to.SetAsDateTime(from.AsDateTime()); break;
    case TValueMoveKind::Bytes: to.SetAsVariant(from.AsVariant()); break;
    case TValueMoveKind::Blob: MoveBlob(from, to); break;
    case TValueMoveKind::AutoInc: to.SetAsInteger(from.AsInteger()); break;
    case TValueMoveKind::None: break;
    }
}

} // namespace filomark
