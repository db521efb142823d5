#pragma once
// Where each attribute of an object type lies in the client's instance of it.
// Two sides read this and nothing else for it: the Oracle layer, which reaches
// attributes and indicators of instances the client hands it, and the client
// emulator, which builds those instances. Header-only, so the emulator links
// nothing of the layer.
//
// An instance is two structures. The value structure holds the attributes in
// declaration order, each in the client's form (64-bit):
//
//   kind                         size  aligned to  holds
//   string                          8       8      OCIString* (the client's string)
//   number                         22       -      OCINumber, never aligned
//   date                            8       8      OCIDate
//   REF                             8       8      OCIRef*
//   collection (VARRAY, table)      8       8      OCIColl*
//   CLOB, BLOB                      8       8      OCILobLocator*
//   embedded object                 n       8      its own value structure, inline
//
// The indicator structure is a run of 16-bit OCIInd: first the instance's own
// indicator (0 not null, -1 null), then one per attribute, except that an
// embedded object's whole indicator structure (its own indicator first) lies
// inline in place of one word. Example, (NAME VARCHAR2(30), PRICE NUMBER(10,2),
// QTY NUMBER(5), CREATED DATE):
//
//   attribute   offset  size   indicator offset
//   NAME             0     8         2
//   PRICE            8    22         4
//   QTY             30    22         6
//   CREATED         56     8         8        DataSize 64, IndicatorSize 10
//
// The type's DataSize is the end of its last attribute; no tail padding.

#include "dataaccess/oracle/OciDefs.h"

#include <cstdint>
#include <vector>

enum class TObjectAttrKind { String, Number, Date, Ref, Collection, Clob, Blob, Object };

// One attribute as the layout needs it: its kind and, for an embedded object,
// the sizes of that object's two structures (its own TObjectLayout).
struct TObjectAttrShape {
  TObjectAttrKind Kind = TObjectAttrKind::Number;
  std::uint32_t ObjectDataSize = 0;      // embedded object only
  std::uint32_t ObjectIndicatorSize = 0; // embedded object only
};

struct TObjectAttrLayout {
  std::uint32_t DataSize = 0;        // bytes of the value in the value structure
  std::uint32_t Offset = 0;          // where the value starts in the value structure
  std::uint32_t IndicatorOffset = 0; // where its indicator (or indicator structure) starts
};

struct TObjectLayout {
  std::vector<TObjectAttrLayout> Attributes;    // in the order of the shapes given
  std::uint32_t DataSize = 0;                   // bytes of the value structure
  std::uint32_t IndicatorSize = sizeof(OCIInd); // bytes of the indicator structure
};

constexpr std::uint32_t ObjectPointerSlotSize = sizeof(void*);
constexpr std::uint32_t ObjectSlotAlignment = 8;

static_assert(sizeof(OCIDate) == 8 && sizeof(OCINumber) == 22 && sizeof(OCIInd) == 2,
              "the instance layout assumes these client forms");

inline TObjectLayout ObjectLayout(const std::vector<TObjectAttrShape>& attributes) {
  TObjectLayout layout;
  for (const TObjectAttrShape& shape : attributes) {
    TObjectAttrLayout& attr = layout.Attributes.emplace_back();
    std::uint32_t indicatorStep = sizeof(OCIInd);
    switch (shape.Kind) {
    case TObjectAttrKind::Number:
      attr.DataSize = sizeof(OCINumber);
      break;
    case TObjectAttrKind::Date:
      attr.DataSize = sizeof(OCIDate);
      break;
    case TObjectAttrKind::Object:
      attr.DataSize = shape.ObjectDataSize;
      indicatorStep = shape.ObjectIndicatorSize;
      break;
    default:
      attr.DataSize = ObjectPointerSlotSize;
      break;
    }
    // Numbers are byte arrays and pack; everything else starts on 8.
    if (shape.Kind != TObjectAttrKind::Number)
      layout.DataSize =
          (layout.DataSize + ObjectSlotAlignment - 1) / ObjectSlotAlignment * ObjectSlotAlignment;
    attr.Offset = layout.DataSize;
    layout.DataSize += attr.DataSize;
    attr.IndicatorOffset = layout.IndicatorSize;
    layout.IndicatorSize += indicatorStep;
  }
  return layout;
}
