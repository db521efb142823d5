#include "oci-emulator/oci/ObjectBinds.h"

#include "oci-emulator/oci/BindDefine.h"
#include "oci-emulator/oci/ClientRefs.h"
#include "oci-emulator/oci/Collections.h"
#include "oci-emulator/oci/InstanceValues.h"
#include "oci-emulator/oci/Instances.h"
#include "oci-emulator/oci/PackedValues.h"
#include "oci-emulator/server/ObjectRows.h"
#include "oci-emulator/sql/TextCase.h"

#include <set>

namespace {

// The types a value of this type may hold, for the codec: the type and every
// type its attributes name, as the cache resolved them.
TTypeCache TypesOf(const TTypeDescriptor& type) {
  TTypeCache types;
  std::set<const TTypeDescriptor*> seen;
  std::vector<const TTypeDescriptor*> pending{&type};
  while (!pending.empty()) {
    const TTypeDescriptor* next = pending.back();
    pending.pop_back();
    if (!seen.insert(next).second) continue;
    types.Add(next->Type);
    for (const TValueShape& shape : next->Attributes)
      if (shape.Type != nullptr) pending.push_back(shape.Type);
  }
  return types;
}

TTypeAttribute Declaration(const TObjectBinding& binding, ub2 dty) {
  return dty == SQLT_REF ? RefDeclaration(binding.Type->Type) : NamedTypeDeclaration(binding.Type->Type);
}

// The client's value of a bind, as the server takes it.
TObjectValue BoundValue(TObjectCache& cache, const TObjectBinding& binding, ub2 dty, void* instance,
                        void* indicators) {
  if (instance == nullptr) return TObjectValue::MakeNull();
  if (dty == SQLT_REF) {
    const TClientRef& ref = cache.Find<TClientRef>(instance);
    return ref.Row ? TObjectValue::MakeRef(*ref.Row) : TObjectValue::MakeNull();
  }
  const TTypeDescriptor& type = *binding.Type;
  if (!type.IsObject()) {
    TCollection& collection = cache.Find<TCollection>(instance);
    const OCIInd* own =
        indicators != nullptr ? static_cast<const OCIInd*>(indicators) : &collection.OwnIndicator;
    return ValueOf(cache, type.Value(), reinterpret_cast<const std::byte*>(&instance), own);
  }
  const TObjectView object = ViewObject(cache, instance, indicators, reinterpret_cast<const OCIType*>(&type));
  return ValueOf(cache, type.Value(), object.Data, object.Indicators);
}

// The instance or collection a define's slot holds, made when the slot is
// nil.
void* SlotTarget(TObjectCache& cache, const TTypeDescriptor& type, void** slot) {
  if (*slot == nullptr) return *slot = NewStandalone(cache, type);
  const TTypeDescriptor& held =
      type.IsObject() ? cache.Find<TInstance>(*slot).Type() : cache.Find<TCollection>(*slot).Type();
  if (&held != &type) throw EOciError(OraInconsistentTypes);
  return *slot;
}

// A define of 108 takes a column of its TDO's type, one of 110 a REF column
// (of the TDO's type when it names one).
void CheckColumn(const TObjectBinding& binding, ub2 dty, const TColumnType& type) {
  const bool ref = dty == SQLT_REF;
  if (!ref && binding.Type == nullptr) throw EOciError(OraNotAllBound);
  const bool matches = type.DataType == (ref ? OraTypeRef : OraTypeNamed) &&
                       (binding.Type == nullptr || (binding.Type->Type.Schema == type.TypeSchema &&
                                                    binding.Type->Type.Name == type.TypeName));
  if (!matches)
    throw EOciError(OraInconsistentTypes, "inconsistent datatypes: the column is not of the defined type");
}

// Where the column's value lives, when the statement tells its row.
std::optional<TValueHome> ColumnHome(sqlite3_stmt* stmt, int column, int rowidColumn,
                                     const TColumnType& type) {
  const char* table = sqlite3_column_table_name(stmt, column);
  const char* origin = sqlite3_column_origin_name(stmt, column);
  const char* rowidTable = rowidColumn < 0 ? nullptr : sqlite3_column_table_name(stmt, rowidColumn);
  if (table == nullptr || origin == nullptr || rowidTable == nullptr ||
      UpperText(table) != UpperText(rowidTable) || sqlite3_column_type(stmt, rowidColumn) != SQLITE_INTEGER)
    return std::nullopt;
  return TValueHome{
      table, sqlite3_column_int64(stmt, rowidColumn), origin, {{}, type.TypeSchema, type.TypeName}};
}

} // namespace

bool IsObjectType(ub2 dty) {
  return dty == SQLT_NTY || dty == SQLT_REF;
}

void BindObjectValue(sqlite3_stmt* stmt, int index, const TBindHandle& bind, ub4 iteration) {
  const TObjectBinding& binding = bind.Object;
  if (binding.Type == nullptr || binding.Values == nullptr) throw EOciError(OraNotAllBound);
  TObjectCache& cache = bind.Env->Objects();
  TObjectValue value;
  {
    // Let go before SQLite is called: a fetch holds the connection's mutex
    // when it takes this lock.
    const auto guard = cache.Lock();
    void* instance = *ElementAt(binding.Values, iteration, bind.ValueSkip);
    void* indicators = binding.Indicators == nullptr ? nullptr : *ElementAt(binding.Indicators, iteration, 0);
    value = BoundValue(cache, binding, bind.Dty, instance, indicators);
  }
  if (value.IsNull()) {
    sqlite3_bind_null(stmt, index);
    return;
  }
  // The LOBs its locators name are read after the cache is let go, for the
  // same reason.
  ResolveLobs(sqlite3_db_handle(stmt), value);
  TTypeCache types = TypesOf(*binding.Type);
  const std::string stored = EncodeValue(value, Declaration(binding, bind.Dty), types);
  sqlite3_bind_blob64(stmt, index, stored.data(), stored.size(), SQLITE_TRANSIENT);
}

void StoreObjectColumn(sqlite3_stmt* stmt, int column, int rowidColumn, ub4 row, const TDefineHandle& define,
                       const TColumnType& type, TDatabase& database, TSvcCtxHandle* service) {
  const TObjectBinding& binding = define.Object;
  CheckColumn(binding, define.Dty, type);
  // The types are read on the row's own connection, whose mutex the fetch holds.
  const TObjectValue value = FetchedObjectValue(sqlite3_db_handle(stmt), database.State().Account,
                                                sqlite3_column_value(stmt, column), type);
  WriteElement(define.Indicator, row, define.IndicatorSkip, sb2{value.IsNull() ? OCI_IND_NULL : OCI_IND_NOTNULL});

  TObjectCache& cache = define.Env->Objects();
  const auto guard = cache.Lock();
  if (define.Dty == SQLT_REF) {
    // Without OCIDefineObject the define's own buffer holds the REF pointers.
    void** slots = binding.Values != nullptr ? binding.Values : static_cast<void**>(define.Value);
    void** slot = ElementAt(slots, row, define.ValueSkip);
    if (*slot == nullptr) *slot = cache.Adopt(std::make_unique<TClientRef>(cache));
    TClientRef& ref = cache.Find<TClientRef>(*slot);
    ref.Row = value.IsNull() ? std::nullopt : std::optional<TRefValue>(value.Ref);
    ref.Service = service;
    return;
  }
  const TTypeDescriptor& described = *binding.Type;
  void* target = SlotTarget(cache, described, ElementAt(binding.Values, row, define.ValueSkip));
  OCIInd* indicators = nullptr;
  if (described.IsObject()) {
    TValueMemory& memory = cache.Find<TInstance>(target).Memory();
    const std::optional<TValueHome> home = ColumnHome(stmt, column, rowidColumn, type);
    FillValue(cache, described.Value(), value, memory.Data(), memory.Indicators(), service,
              home ? &*home : nullptr);
    indicators = memory.Indicators();
  } else {
    TCollection& collection = cache.Find<TCollection>(target);
    FillValue(cache, described.Value(), value, reinterpret_cast<std::byte*>(&target),
              &collection.OwnIndicator, service);
    indicators = &collection.OwnIndicator;
  }
  if (binding.Indicators != nullptr) *ElementAt(binding.Indicators, row, 0) = indicators;
}
