/*
 * Converts TObjectValue trees to and from the versioned byte form kept in BLOB columns, checking
 * every non-null node against its declared type in both directions. TEncoder writes the version
 * byte and then the value recursively; TDecoder reads it back with every count checked against the
 * bytes left, so anything malformed throws DamagedValue instead of reading past the input. Both
 * build a TPlace for each non-null node, which looks up a 108 or 110 declared type through the
 * shared TTypeCache and says which kinds the place holds, each item's declared type and how many
 * items fit. TTypeCache keeps each type it finds by "SCHEMA.NAME" and asks the catalogue only on a
 * miss.
 */
#include "oci-emulator/server/ObjectValues.h"

#include "oci-emulator/server/ColumnTypes.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/Storage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr unsigned char FormatVersion = 1;
constexpr std::size_t DateTextSize = 19;
// Oracle's names are at most 30 bytes; a REF's names longer than this are
// damage, not names.
constexpr std::uint32_t MaxNameBytes = 128;
// A byte count is four bytes; a LOB kept inside its object is never larger.
constexpr std::uint32_t MaxLobBytes = 0xFFFFFFFF;

using TKind = TObjectValue::TKind;

// The key of TTypeCache and the name in DamagedValue's message: "HR" and "ADDR" give "HR.ADDR".
std::string QualifiedName(const std::string& schema, const std::string& name) {
  return schema + "." + name;
}

// What a declared type is, with its named type looked up.
struct TPlace {
  const TTypeAttribute& Declared;
  // Points into the cache's std::map, whose element addresses stay stable when later lookups
  // during the recursion insert other types.
  const TObjectType* Named = nullptr; // of a 108 or 110

  // Only 108 and 110 name a type; TTypeCache::Type throws ORA-04043 for an unknown one, so a REF
  // whose target type cannot be found fails here even though Holds does not look at Named for it.
  TPlace(const TTypeAttribute& declared, TTypeCache& types) : Declared(declared) {
    if (declared.DataType == OraTypeNamed || declared.DataType == OraTypeRef)
      Named = &types.Type(declared.TypeSchema, declared.TypeName);
  }
  bool Holds(TKind kind) const {
    switch (Declared.DataType) {
    case OraTypeVarchar2:
    case OraTypeChar:
      return kind == TKind::Text;
    case OraTypeNumber:
      return kind == TKind::Integer || kind == TKind::Real;
    case OraTypeDate:
      return kind == TKind::Date;
    case OraTypeRef:
      return kind == TKind::Ref;
    case OraTypeClob:
    case OraTypeBlob:
      return kind == TKind::Lob;
    case OraTypeNamed:
      if (Named->Attributes.empty()) return false; // no element type: nothing to read or write
      // The named type's code picks the kind: an object type holds Object, any other named type
      // holds Collection.
      return kind == (Named->TypeCode == TypeCodeObject ? TKind::Object : TKind::Collection);
    default:
      return false;
    }
  }
  // The declared type of item i of an object or collection value.
  const TTypeAttribute& Item(std::size_t i) const {
    // An object's item i has attribute i's type, which ItemCountFits has matched one to one; every
    // element of a collection has the type of its single attribute.
    return Named->TypeCode == TypeCodeObject ? Named->Attributes[i] : Named->Attributes.front();
  }
  // How many items a value of this type may hold.
  bool ItemCountFits(std::size_t count) const {
    // An object needs exactly its attribute count; a VARRAY of limit 3 takes 0 to 3 items; a
    // nested table takes any number.
    if (Named->TypeCode == TypeCodeObject) return count == Named->Attributes.size();
    return Named->CollectionCode != CollectionVarray || count <= std::size_t(Named->MaxElements);
  }
};

// Only whether OciDateFromText throws matters; the parsed bytes are discarded.
bool IsDateText(std::string_view text) {
  if (text.size() != DateTextSize) return false;
  unsigned char date[OciDateSize];
  try {
    OciDateFromText(text, date);
  } catch (const EOciError&) {
    return false;
  }
  return true;
}

// ---- encoding

class TEncoder {
public:
  // The version byte goes first, so the decoder can check it before anything else.
  explicit TEncoder(TTypeCache& types) : FTypes(types) { FOut.push_back(char(FormatVersion)); }

  // The kind byte is written before the null check, so a null is that one byte alone; the depth
  // bound applies only to non-null values.
  void Value(const TObjectValue& value, const TTypeAttribute& declared, int depth) {
    FOut.push_back(char(value.Kind));
    if (value.IsNull()) return;
    if (depth > MaxValueDepth) throw EOciError(OraExceedsSystemLimits);
    const TPlace place(declared, FTypes);
    if (!place.Holds(value.Kind)) throw EOciError(OraInconsistentTypes);
    switch (value.Kind) {
    case TKind::Integer:
      // The unsigned cast keeps the two's complement bits, written as eight little-endian bytes.
      return Fixed(static_cast<std::uint64_t>(value.Integer));
    case TKind::Real: {
      // NaN and infinities are refused here, and the decoder refuses them too, so a stored Real
      // always reads back.
      if (!std::isfinite(value.Real)) throw EOciError(OraNumericOverflow);
      std::uint64_t bits = 0;
      std::memcpy(&bits, &value.Real, sizeof bits);
      return Fixed(bits);
    }
    case TKind::Text:
      if (value.Text.empty()) throw EOciError(OraInconsistentTypes); // '' is NULL
      // Compared in bytes: VARCHAR2(5) takes "abcde" but not six bytes, and each byte of a
      // multi-byte UTF-8 character counts.
      if (value.Text.size() > std::size_t(declared.DataSize)) throw EOciError(OraValueLargerThanType);
      return Bytes(value.Text);
    case TKind::Date:
      if (!IsDateText(value.Text)) throw EOciError(OraInconsistentTypes);
      FOut += value.Text;
      return;
    case TKind::Object:
    case TKind::Collection:
      // Checked before the count is written; a wrong attribute count is ORA-00932, a VARRAY over
      // its limit ORA-22909.
      if (!place.ItemCountFits(value.Items.size()))
        throw EOciError(value.Kind == TKind::Object ? OraInconsistentTypes : OraVarrayLimit);
      Count(value.Items.size());
      for (std::size_t i = 0; i < value.Items.size(); ++i)
        Value(value.Items[i], place.Item(i), depth + 1);
      return;
    case TKind::Ref:
      if (value.Ref.Table.empty() || value.Ref.Table.size() > MaxNameBytes ||
          value.Ref.Schema.size() > MaxNameBytes)
        throw EOciError(OraInconsistentTypes);
      // The schema may be empty, the table may not; the OID follows with no count, always its 16
      // bytes.
      Bytes(value.Ref.Schema);
      Bytes(value.Ref.Table);
      FOut.append(reinterpret_cast<const char*>(value.Ref.Oid.data()), value.Ref.Oid.size());
      return;
    case TKind::Lob:
      // Bytes not read would be stored as an empty LOB: lost data.
      if (value.LobSource) throw EOciError(OraInvalidLobLocator);
      // The bound keeps the length inside the four-byte count that Bytes writes.
      if (value.Text.size() > MaxLobBytes) throw EOciError(OraExceedsSystemLimits);
      return Bytes(value.Text);
    case TKind::Null:
      return;
    }
  }

  // Moves the buffer out, so each encoder yields one result; EncodeValue calls it once.
  std::string Take() { return std::move(FOut); }

private:
  void Fixed(std::uint64_t bits) {
    for (int i = 0; i < 8; ++i)
      FOut.push_back(char((bits >> (8 * i)) & 0xFF));
  }
  // Only the low four bytes are written, little-endian.
  void Count(std::size_t count) {
    for (int i = 0; i < 4; ++i)
      FOut.push_back(char((count >> (8 * i)) & 0xFF));
  }
  void Bytes(const std::string& bytes) {
    Count(bytes.size());
    FOut += bytes;
  }

  TTypeCache& FTypes;
  std::string FOut;
};

// ---- decoding

class TDecoder {
public:
  // FIn is a view and FTop a reference, so the stored bytes and the declared type must outlive the
  // decoder; DecodeValue uses it within one expression.
  TDecoder(std::string_view stored, const TTypeAttribute& declared, TTypeCache& types)
      : FIn(stored), FTypes(types), FTop(declared) {}

  TObjectValue Read() {
    // An empty input fails in Byte's Need; any other version byte is damage.
    if (Byte() != FormatVersion) Damaged();
    TObjectValue value = Value(FTop, 1);
    // Bytes left after the value are damage too.
    if (FAt != FIn.size()) Damaged();
    return value;
  }

private:
  [[noreturn]] void Damaged() const { throw DamagedValue(FTop); }
  void Need(std::size_t size) const {
    // Subtracting from the size rather than adding to FAt cannot wrap, since FAt never exceeds the
    // size, even for a count near 2^32.
    if (FIn.size() - FAt < size) Damaged();
  }
  unsigned char Byte() {
    Need(1);
    return static_cast<unsigned char>(FIn[FAt++]);
  }
  // Rebuilds a little-endian integer of 4 or 8 bytes.
  std::uint64_t Fixed(int size) {
    Need(size);
    std::uint64_t bits = 0;
    for (int i = 0; i < size; ++i)
      bits |= std::uint64_t(static_cast<unsigned char>(FIn[FAt++])) << (8 * i);
    return bits;
  }
  std::string Bytes(std::size_t size) {
    Need(size);
    std::string bytes(FIn.substr(FAt, size));
    FAt += size;
    return bytes;
  }
  // The minimum tells the fields apart: text and a REF's table need at least one byte, a REF's
  // schema and a LOB may be empty.
  std::string Counted(std::uint64_t minSize, std::uint64_t maxSize) {
    const std::uint64_t size = Fixed(4);
    if (size < minSize || size > maxSize) Damaged();
    return Bytes(size);
  }

  TObjectValue Value(const TTypeAttribute& declared, int depth) {
    const unsigned char kind = Byte();
    // Anything above Lob (8) is refused before the cast, so Kind always holds a named enumerator.
    if (kind > static_cast<unsigned char>(TKind::Lob)) Damaged();
    TObjectValue value;
    value.Kind = static_cast<TKind>(kind);
    if (value.IsNull()) return value;
    // Same order as the encoder: a null passes at any depth, deeper non-null values are damage.
    if (depth > MaxValueDepth) Damaged();
    const TPlace place(declared, FTypes);
    if (!place.Holds(value.Kind)) Damaged();
    switch (value.Kind) {
    case TKind::Integer:
      value.Integer = static_cast<std::int64_t>(Fixed(8));
      break;
    case TKind::Real: {
      const std::uint64_t bits = Fixed(8);
      std::memcpy(&value.Real, &bits, sizeof bits);
      if (!std::isfinite(value.Real)) Damaged();
      break;
    }
    case TKind::Text:
      // A negative DataSize counts as 0, so no text can pass the minimum of 1.
      value.Text = Counted(1, std::uint64_t(std::max(declared.DataSize, 0)));
      break;
    case TKind::Date:
      value.Text = Bytes(DateTextSize);
      if (!IsDateText(value.Text)) Damaged();
      break;
    case TKind::Object:
    case TKind::Collection: {
      const std::uint64_t count = Fixed(4);
      // Every item takes a byte at least: a count past the bytes left is
      // damage, caught before anything is allocated for it.
      if (count > FIn.size() - FAt || !place.ItemCountFits(count)) Damaged();
      // Safe to reserve: the check above has bounded count by the bytes left.
      value.Items.reserve(count);
      for (std::size_t i = 0; i < count; ++i)
        value.Items.push_back(Value(place.Item(i), depth + 1));
      break;
    }
    case TKind::Ref:
      // The administration tool's tables have no owner: an empty schema.
      value.Ref.Schema = Counted(0, MaxNameBytes);
      value.Ref.Table = Counted(1, MaxNameBytes);
      Need(value.Ref.Oid.size());
      std::memcpy(value.Ref.Oid.data(), FIn.data() + FAt, value.Ref.Oid.size());
      FAt += value.Ref.Oid.size();
      break;
    case TKind::Lob:
      value.Text = Counted(0, MaxLobBytes);
      break;
    case TKind::Null:
      break;
    }
    return value;
  }

  std::string_view FIn;
  std::size_t FAt = 0;
  TTypeCache& FTypes;
  const TTypeAttribute& FTop;
};

} // namespace

// Each factory sets Kind and the one field that kind uses; the rest keep their defaults, so
// operator== compares equal payloads as equal.
TObjectValue TObjectValue::MakeInteger(std::int64_t value) {
  TObjectValue made;
  made.Kind = TKind::Integer;
  made.Integer = value;
  return made;
}

TObjectValue TObjectValue::MakeReal(double value) {
  TObjectValue made;
  made.Kind = TKind::Real;
  made.Real = value;
  return made;
}

TObjectValue TObjectValue::MakeText(std::string text) {
  TObjectValue made;
  made.Kind = TKind::Text;
  made.Text = std::move(text);
  return made;
}

TObjectValue TObjectValue::MakeDate(std::string storedText) {
  TObjectValue made;
  made.Kind = TKind::Date;
  made.Text = std::move(storedText);
  return made;
}

TObjectValue TObjectValue::MakeObject(std::vector<TObjectValue> attributes) {
  TObjectValue made;
  made.Kind = TKind::Object;
  made.Items = std::move(attributes);
  return made;
}

TObjectValue TObjectValue::MakeCollection(std::vector<TObjectValue> elements) {
  TObjectValue made;
  made.Kind = TKind::Collection;
  made.Items = std::move(elements);
  return made;
}

TObjectValue TObjectValue::MakeRef(TRefValue ref) {
  TObjectValue made;
  made.Kind = TKind::Ref;
  made.Ref = std::move(ref);
  return made;
}

TObjectValue TObjectValue::MakeLob(std::string bytes) {
  TObjectValue made;
  made.Kind = TKind::Lob;
  made.Text = std::move(bytes);
  return made;
}

// Without a database there is no connection, and Type finds only added types; the account is taken
// from the session once, here.
TTypeCache::TTypeCache(TDatabase* database) {
  if (database == nullptr) return;
  FDb = database->Handle();
  FAccount = database->State().Account;
}

// Replaces any entry of the same key; Type looks in the map first, so added types win over the
// catalogue.
void TTypeCache::Add(TObjectType type) {
  std::string key = QualifiedName(type.Schema, type.Name);
  FTypes.insert_or_assign(std::move(key), std::move(type));
}

// Catalogue answers are kept too, so each type is queried once; the ORA-04043 message names only
// the type, not its schema.
const TObjectType& TTypeCache::Type(const std::string& schema, const std::string& name) {
  const std::string key = QualifiedName(schema, name);
  if (const auto found = FTypes.find(key); found != FTypes.end()) return found->second;
  std::optional<TObjectType> type;
  if (FDb != nullptr) type = FindObjectType(FDb, FAccount, schema, name);
  if (!type) throw EOciError(OraObjectNotFound, "object " + name + " does not exist");
  return FTypes.emplace(key, std::move(*type)).first->second;
}

// Sets only the kind and the type's names; DataSize, Precision and Scale stay 0, which only text
// uses.
TTypeAttribute NamedTypeDeclaration(const TObjectType& type) {
  TTypeAttribute declared;
  declared.DataType = OraTypeNamed;
  declared.TypeSchema = type.Schema;
  declared.TypeName = type.Name;
  return declared;
}

// The same declaration as 110, for a column of REFs to the type.
TTypeAttribute RefDeclaration(const TObjectType& target) {
  TTypeAttribute declared = NamedTypeDeclaration(target);
  declared.DataType = OraTypeRef;
  return declared;
}

std::string EncodeValue(const TObjectValue& value, const TTypeAttribute& declared, TTypeCache& types) {
  TEncoder encoder(types);
  // The top value is depth 1, so depths 1 to MaxValueDepth (32) are accepted.
  encoder.Value(value, declared, 1);
  return encoder.Take();
}

// The message names the declared type qualified, as in "HR.ADDR"; a declaration without a named
// type gives ".".
EOciError DamagedValue(const TTypeAttribute& declared) {
  return EOciError(OraImageNotWellFormed, "pickler image handle [" +
                                              QualifiedName(declared.TypeSchema, declared.TypeName) +
                                              "] is not well-formed");
}

TObjectValue DecodeValue(std::string_view stored, const TTypeAttribute& declared, TTypeCache& types) {
  return TDecoder(stored, declared, types).Read();
}
