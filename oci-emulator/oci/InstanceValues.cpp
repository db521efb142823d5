/*
 * Converts object values between the client's memory and the server's TObjectValue, in both
 * directions, recursing through embedded objects and collections by shape kind. ValueOf reads a
 * value structure and its indicators. FillValue writes a value back into memory that already
 * exists. To find each attribute's data and indicator, both functions step through the type's
 * layout offsets. FillValue also carries the connection down to REFs and a home down to LOB
 * locators, and AttributeHome narrows that home at each attribute. A value whose kind does not fit
 * the shape is refused through Expect.
 */
#include "oci-emulator/oci/InstanceValues.h"

#include "oci-emulator/oci/ClientRefs.h"
#include "oci-emulator/oci/Collections.h"
#include "oci-emulator/oci/PackedValues.h"
#include "oci-emulator/server/Errors.h"
#include "oci-emulator/server/Storage.h"

namespace {

using TKind = TObjectValue::TKind;

// The client's date through the 7-byte external form, whose conversions
// check it.
std::string DateText(const OCIDate& date) {
  const int year = date.OCIDateYYYY;
  // The year is split into century and year-of-century, each plus 100, and the time fields are
  // each plus one. So 2024-03-07 13:05:00 becomes 120, 124, 3, 7, 14, 6, 1.
  const unsigned char external[OciDateSize] = {static_cast<unsigned char>(year / 100 + 100),
                                               static_cast<unsigned char>(year % 100 + 100),
                                               date.OCIDateMM,
                                               date.OCIDateDD,
                                               static_cast<unsigned char>(date.OCIDateTime.OCITimeHH + 1),
                                               static_cast<unsigned char>(date.OCIDateTime.OCITimeMI + 1),
                                               static_cast<unsigned char>(date.OCIDateTime.OCITimeSS + 1)};
  return DateTextFromOci(external);
}

// Inverse of DateText: the text is parsed into the 7-byte form, then the offsets are undone, so
// bytes 120 and 124 give (20)*100+24 = 2024 and an hour byte of 14 gives 13.
OCIDate ClientDate(const std::string& text) {
  unsigned char external[OciDateSize];
  OciDateFromText(text, external);
  OCIDate date{};
  date.OCIDateYYYY = static_cast<sb2>((external[0] - 100) * 100 + (external[1] - 100));
  date.OCIDateMM = external[2];
  date.OCIDateDD = external[3];
  date.OCIDateTime.OCITimeHH = static_cast<ub1>(external[4] - 1);
  date.OCIDateTime.OCITimeMI = static_cast<ub1>(external[5] - 1);
  date.OCIDateTime.OCITimeSS = static_cast<ub1>(external[6] - 1);
  return date;
}

// FillValue's guard for a value whose kind the shape does not hold.
void Expect(bool holds) {
  if (!holds) throw EOciError(OraInconsistentTypes);
}

// The home of attribute i of an object at home. An object table's row keeps
// each attribute in a column of its own, of the attribute's type.
TValueHome AttributeHome(const TValueHome& home, const TTypeDescriptor& type, std::size_t i) {
  // With a column, the value is an object inside that column, so the attribute index is appended
  // to the path; a path {2} becomes {2, 1} for attribute 1. Without one, the attribute is a column
  // of its own, whose path starts empty at the attribute's type.
  TValueHome inner = home;
  if (!home.Column.empty()) {
    inner.Place.Path.push_back(i);
    return inner;
  }
  const TTypeAttribute& attribute = type.Type.Attributes[i];
  inner.Column = attribute.Name;
  inner.Place = {{}, attribute.TypeSchema, attribute.TypeName};
  return inner;
}

} // namespace

// For an object shape, indicators points at its indicator structure, and the first entry read here
// is the object's own null.
TObjectValue ValueOf(TObjectCache& cache, const TValueShape& shape, const std::byte* data,
                     const OCIInd* indicators) {
  if (*indicators == OCI_IND_NULL) return TObjectValue::MakeNull();
  switch (shape.Kind) {
  case TObjectAttrKind::String: {
    const std::string& text = SlotPart<TClientString>(cache, data).Text;
    return text.empty() ? TObjectValue::MakeNull() : TObjectValue::MakeText(text);
  }
  case TObjectAttrKind::Number: {
    const OCINumber number = ReadValue<OCINumber>(data);
    // An integral number becomes an Integer value and any other number a Real.
    return NumberIsInteger(number) ? TObjectValue::MakeInteger(NumberAsInteger(number))
                                   : TObjectValue::MakeReal(NumberAsReal(number));
  }
  case TObjectAttrKind::Date:
    return TObjectValue::MakeDate(DateText(ReadValue<OCIDate>(data)));
  case TObjectAttrKind::Ref: {
    const TClientRef& ref = SlotPart<TClientRef>(cache, data);
    return ref.Row ? TObjectValue::MakeRef(*ref.Row) : TObjectValue::MakeNull();
  }
  case TObjectAttrKind::Collection: {
    TCollection& collection = SlotPart<TCollection>(cache, data);
    std::vector<TObjectValue> elements;
    // Next(-1) gives the first index and nullopt ends the walk, so only the indices Next yields
    // are read, in its order.
    for (std::optional<sb4> i = collection.Next(-1); i; i = collection.Next(*i)) {
      TValueMemory& element = *collection.At(*i);
      elements.push_back(ValueOf(cache, collection.Element(), element.Data(), element.Indicators()));
    }
    return TObjectValue::MakeCollection(std::move(elements));
  }
  case TObjectAttrKind::Object: {
    const TTypeDescriptor& type = *shape.Type;
    std::vector<TObjectValue> attributes;
    for (std::size_t i = 0; i < type.Attributes.size(); ++i) {
      // IndicatorOffset counts bytes, so it is divided by sizeof(OCIInd) to step the OCIInd
      // pointer; with 2-byte indicators, an offset of 4 is two entries on.
      const TObjectAttrLayout& at = type.Layout.Attributes[i];
      attributes.push_back(ValueOf(cache, type.Attributes[i], data + at.Offset,
                                   indicators + at.IndicatorOffset / sizeof(OCIInd)));
    }
    return TObjectValue::MakeObject(std::move(attributes));
  }
  case TObjectAttrKind::Clob:
  case TObjectAttrKind::Blob: {
    // The slot holds the locator's address, not the locator itself.
    const void* address = ReadValue<const void*>(data);
    if (address == nullptr) return TObjectValue::MakeNull();
    const auto& locator = Live<TLobLocatorHandle>(address, OCI_DTYPE_LOB);
    switch (locator.State) {
    case TLobLocatorHandle::TState::Uninitialised:
      return TObjectValue::MakeNull();
    case TLobLocatorHandle::TState::Empty:
      return TObjectValue::MakeLob(std::string());
    case TLobLocatorHandle::TState::Cell: {
      if (locator.Cell.Clob != (shape.Kind == TObjectAttrKind::Clob)) throw EOciError(OraInconsistentTypes);
      // The contents are not copied: the value is an empty LOB whose LobSource names the cell to
      // read.
      TObjectValue lob = TObjectValue::MakeLob(std::string());
      lob.LobSource = locator.Cell;
      return lob;
    }
    }
  }
  }
  // Reached for a shape kind none of the cases above takes.
  throw EOciError(OraInvalidDatatype);
}

// The service goes down every level, but a home is passed only to object attributes. Collection
// elements are filled with no home, so a LOB element is refused below.
void FillValue(TObjectCache& cache, const TValueShape& shape, const TObjectValue& value, std::byte* data,
               OCIInd* indicators, TSvcCtxHandle* service, const TValueHome* home) {
  // Nulling goes through AssignValue, copying from a zero-filled source of the shape's size whose
  // indicator is null.
  if (value.IsNull()) {
    // A null source of the shape: zero bytes, its own indicator null.
    const std::vector<std::byte> zeros(shape.DataSize);
    const OCIInd null = OCI_IND_NULL;
    AssignValue(cache, shape, zeros.data(), &null, data, indicators);
    return;
  }
  *indicators = OCI_IND_NOTNULL;
  switch (shape.Kind) {
  case TObjectAttrKind::String:
    Expect(value.Kind == TKind::Text);
    // The text is assigned into the string already in the slot, so its address stays.
    SlotPart<TClientString>(cache, data).Text = value.Text;
    return;
  case TObjectAttrKind::Number: {
    Expect(value.Kind == TKind::Integer || value.Kind == TKind::Real);
    OCINumber number;
    if (value.Kind == TKind::Integer)
      NumberFromInteger(value.Integer, number);
    else
      NumberFromReal(value.Real, number);
    WriteValue(data, number);
    return;
  }
  case TObjectAttrKind::Date:
    Expect(value.Kind == TKind::Date);
    WriteValue(data, ClientDate(value.Text));
    return;
  case TObjectAttrKind::Ref: {
    Expect(value.Kind == TKind::Ref);
    TClientRef& ref = SlotPart<TClientRef>(cache, data);
    // A REF records both the row and the connection it came through.
    ref.Row = value.Ref;
    ref.Service = service;
    return;
  }
  case TObjectAttrKind::Collection: {
    Expect(value.Kind == TKind::Collection);
    TCollection& collection = SlotPart<TCollection>(cache, data);
    // The old elements are cleared first, so the collection ends with exactly the value's items,
    // in order.
    collection.Clear();
    for (const TObjectValue& item : value.Items) {
      TValueMemory& element = collection.AppendElement();
      FillValue(cache, collection.Element(), item, element.Data(), element.Indicators(), service);
    }
    return;
  }
  case TObjectAttrKind::Object: {
    const TTypeDescriptor& type = *shape.Type;
    // The value must carry one item per attribute of the type.
    Expect(value.Kind == TKind::Object && value.Items.size() == type.Attributes.size());
    for (std::size_t i = 0; i < type.Attributes.size(); ++i) {
      const TObjectAttrLayout& at = type.Layout.Attributes[i];
      std::optional<TValueHome> inner;
      // Each attribute gets its own home, derived from the object's home, only when the object has
      // one.
      if (home != nullptr) inner = AttributeHome(*home, type, i);
      FillValue(cache, type.Attributes[i], value.Items[i], data + at.Offset,
                indicators + at.IndicatorOffset / sizeof(OCIInd), service, inner ? &*inner : nullptr);
    }
    return;
  }
  case TObjectAttrKind::Clob:
  case TObjectAttrKind::Blob: {
    Expect(value.Kind == TKind::Lob);
    // A LOB whose row cannot be told would be written nowhere.
    if (home == nullptr) throw EOciError(OraUnimplementedFeature);
    // The locator must already be at the slot: it is repointed, never made here.
    const void* address = ReadValue<const void*>(data);
    if (address == nullptr) throw EOciError(OraInvalidLobLocator);
    auto& locator = Live<TLobLocatorHandle>(address, OCI_DTYPE_LOB);
    locator.State = TLobLocatorHandle::TState::Cell;
    // Place carries the path within the column's object, so a LOB nested in an object column is
    // addressed by column and path.
    locator.Cell = {home->Table, home->Column, home->Rowid, shape.Kind == TObjectAttrKind::Clob, home->Place};
    return;
  }
  }
  // Reached for a shape kind the switch does not take.
  throw EOciError(OraInvalidDatatype);
}
