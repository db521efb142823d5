#pragma once
// Object types and object values of the Oracle layer.
//
// TOraType is the server's description of an object, VARRAY or nested-table
// type: every attribute's kind, its size in the record store, and where its
// value and its null indicator lie in the client's instance of the type
// (OciObjectLayout.h computes those places; nothing here repeats the rules).
// Types are shared: GetOraType finds a described type by its qualified name
// "SCHEMA.NAME", however it was spelled, and describes it once otherwise, so
// that a type whose attribute refers to itself is described once.
//
// The values wrap instances of the client's object cache:
//   TOraObject     an object instance: a value structure and its indicator
//                  structure, whose first word is the object's own indicator;
//   TOraRef        a REF and the object it pins;
//   TOraArray      a VARRAY (or nested table), the instance being the
//                  client's collection;
//   TOraNestTable  a nested table, whose deleted elements keep their slots.
// Attributes are read and written by paths such as "HOME.STREET" or
// "PHONES[2]" or "ITEMS[0].NAME". An attribute or element that is itself an
// object, REF, collection or LOB is handed out as a child value object, kept
// in the parent's Children so the same one comes back each time. A child
// borrows its instance from the parent's; before the parent's instance goes
// away or changes, the parent detaches its children, so a child held
// elsewhere then reads as null and refuses access instead of reaching freed
// memory.
//
// Values are not shared between threads; the type lookup and describe are
// (under one process-wide recursive lock).

#include "dataaccess/core/MemData.h"
#include "dataaccess/oracle/OciDefs.h"
#include "framework/base/DateTime.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TOraLob;

// The Oracle layer's data type codes, beyond the record store's own.
constexpr std::uint16_t dtRowId = 20; // parameters only
constexpr std::uint16_t dtCursor = 22;
constexpr std::uint16_t dtOraBlob = 23;
constexpr std::uint16_t dtOraClob = 24;
constexpr std::uint16_t dtBFile = 25;
constexpr std::uint16_t dtCFile = 26;
constexpr std::uint16_t dtLabel = 31;
constexpr std::uint16_t dtFixedChar = 32;

// --- Types -----------------------------------------------------------------------------

class TOraType : public TObjectType {
public:
  // Registers the type and describes it; a failed describe leaves nothing
  // registered. The caller holds the one reference.
  TOraType(OCISvcCtx* SvcCtx, const std::string& Name);
  ~TOraType() override;

  // Reads the type's description afresh. Name is "TYPE" or "SCHEMA.TYPE";
  // Name keeps the given spelling.
  void Describe(OCISvcCtx* SvcCtx, const std::string& Name);

  // "SCHEMA.NAME" as the server names the type; empty before a describe.
  const std::string& QualifiedName() const { return FQualifiedName; }

  std::uint32_t DataSize = 0;                   // bytes of the instance's value structure
  std::uint32_t IndicatorSize = sizeof(OCIInd); // bytes of its indicator structure
  OCIType* TDO = nullptr;                       // the client's descriptor, pinned by the client

private:
  void DescribeAttribute(OCISvcCtx* SvcCtx, OCIParam* Param);
  void Register(const std::string& QualifiedName);
  void Unregister();

  std::string FQualifiedName;
};

// The type of that name, described when it is not registered yet; the caller
// receives one reference. A name without schema is the session user's (or a
// synonym's), which only the server can tell, so it is described first to
// learn its qualified name.
TOraType* GetOraType(OCISvcCtx* SvcCtx, const std::string& Name);

// --- Values ----------------------------------------------------------------------------

class TOraObject : public TDBObject {
public:
  explicit TOraObject(TOraType* ObjectType = nullptr);
  // Frees an owned instance and lets the children go. Nothing of it is
  // virtual on this object (the REF, array and table add nothing to free),
  // so the descendants need no destructors of their own.
  ~TOraObject() override;

  void GetAttributeValue(const std::string& Name, void* Dest, bool& IsBlank) override;
  void SetAttributeValue(const std::string& Name, const void* Source) override;

  virtual void CheckType();
  virtual bool GetIsNull();
  virtual void SetIsNull(bool Value);
  // Gives Child, which sits in Children, the instance and indicator of its
  // attribute or element.
  virtual void ChildAlloc(TOraObject* Child);
  virtual OCIRef* GetObjectRef();
  virtual void ReadObject();
  virtual void Assign(TOraObject* Source);

  TOraType* OraType() const { return static_cast<TOraType*>(ObjectType()); }
  // A different type lets go of the instance first.
  void SetOraType(TOraType* Value);
  OCISvcCtx* SvcCtx() const { return FSvcCtx; }
  void SetSvcCtx(OCISvcCtx* Value) { FSvcCtx = Value; }
  bool OwnsInstance() const { return FOwnsInstance; }
  bool AutoCreate() const { return FAutoCreate; }
  void SetAutoCreate(bool Value) { FAutoCreate = Value; }
  TOraObject* Owner() const { return FOwner; }

  void* Instance() const { return FInstance; }
  // Takes an instance that belongs to someone else (a fetched or bound one).
  void SetInstance(void* Value);
  void* Indicator() const { return FIndicator; }
  // For the calls that fill them: define, bind and fetch.
  void** InstancePtr() { return &FInstance; }
  void** IndicatorPtr() { return &FIndicator; }

  void CheckSvcCtx() const;
  // Without an instance: makes one when AutoCreate, else raises "Object is
  // not allocated" when asked to.
  void CheckAlloc(bool RaiseError = true);
  void AllocObject();
  void AllocObject(const std::string& TypeName);
  void AllocObject(OCISvcCtx* SvcCtx, const std::string& TypeName);
  void FreeObject();
  // Flushes a pinned object's marked change into its row; an object not
  // marked (MarkUpdate, MarkDelete) is not written.
  void WriteObject();
  void MarkUpdate();
  void MarkDelete();

  bool AttrIsNull(const std::string& Name);
  void SetAttrIsNull(const std::string& Name, bool Value);
  OCIDate AttrAsOCIDate(const std::string& Name);
  void SetAttrAsOCIDate(const std::string& Name, const OCIDate& Value);
  OCINumber AttrAsOCINumber(const std::string& Name);
  void SetAttrAsOCINumber(const std::string& Name, const OCINumber& Value);
  OCIString* AttrAsOCIString(const std::string& Name);
  TDateTime AttrAsDateTime(const std::string& Name);
  void SetAttrAsDateTime(const std::string& Name, TDateTime Value);
  double AttrAsFloat(const std::string& Name);
  void SetAttrAsFloat(const std::string& Name, double Value);
  int AttrAsInteger(const std::string& Name);
  void SetAttrAsInteger(const std::string& Name, int Value);
  void SetAttrAsString(const std::string& Name, const std::string& Value);
  // The child value of an object, REF, VARRAY or table attribute of this
  // object (no path); the same one each time.
  TOraObject* AttrAsObject(const std::string& Name);
  // The child LOB of a CLOB or BLOB attribute, read at once when not null.
  TOraLob* AttrAsLob(const std::string& Name);

protected:
  // Where a path leads: the value, its indicator structure, the indicator's
  // value and the attribute (or element) it names. Value is null for an
  // element that is null or does not exist.
  struct TAttrSpot {
    void* Value = nullptr;
    OCIInd* Indicator = nullptr;
    OCIInd IndicatorValue = OCI_IND_NULL;
    TAttribute* Attr = nullptr;
  };
  TAttrSpot ReadSpot(const std::string& Name);
  // Writes Value (the client's form, or null to keep what is there) with
  // that indicator at the end of the path, growing collections on the way.
  void WriteSpot(const std::string& Name, const void* Value, OCIInd IndicatorValue);
  // The attribute a path to write names, found in the types alone.
  const TAttribute& PathAttribute(const std::string& Name);
  void AppendNullElement(OCIColl* Collection, const TAttribute& Element);
  // Marks this object and the ones that hold it not null.
  void MarkNotNull();

  // Lets go of the instance this object borrowed from its owner, which is
  // going away or changing; its own children go the same way.
  virtual void Detach();
  void DetachChildren();
  // Only the children in the slots from First on, which are given up.
  void DetachChildrenFrom(std::size_t First);
  // The child in slot Index, padding Children up to it.
  TSharedObject*& ChildSlot(std::size_t Index);
  std::size_t ChildIndex(const TSharedObject* Child) const;
  // A child of that attribute's or element's kind, owned by this object.
  TOraObject* NewChild(const TAttribute& Attr);

  OCISvcCtx* FSvcCtx = nullptr;
  bool FOwnsInstance = false;
  std::vector<TSharedObject*> FChildren; // one reference each; null for none yet
  bool FAutoCreate = true;
  TOraObject* FOwner = nullptr;
  void* FInstance = nullptr;
  void* FIndicator = nullptr;
};

class TOraRef : public TOraObject {
public:
  explicit TOraRef(TOraType* ObjectType = nullptr);

  bool GetIsNull() override;
  void SetIsNull(bool Value) override;
  // Pins the object the REF points to. A REF whose object is gone reads as
  // null; any other failure is raised.
  void ReadObject() override;
  void Assign(TOraObject* Source) override;

  OCIRef* GetOCIRef() const { return FOCIRef; }
  OCIRef** OCIRefPtr() { return &FOCIRef; }
  void SetOCIRef(OCIRef* Value);
  bool Invalid() const { return FInvalid; }
  bool RefIsNull() const;
  void Clear();

protected:
  void Detach() override;

private:
  bool FInvalid = false;
  OCIRef* FOCIRef = nullptr;
};

class TOraArray : public TOraObject {
public:
  explicit TOraArray(TOraType* ObjectType = nullptr);

  void CheckType() override;
  void ChildAlloc(TOraObject* Child) override;
  void Assign(TOraObject* Source) override;
  // Elements in use; 0 without an instance (none is made for asking).
  virtual int GetSize();

  // Appends null elements up to Value; never shrinks.
  void SetSize(int Value);
  // Appends a null element and answers its index.
  int AppendItem();
  // Takes elements off the end until Size slots are left (a nested table's
  // deleted ones count); the children of those elements let go of them.
  void TrimTo(int Size);
  std::uint16_t ItemType();

  bool ItemIsNull(int Index);
  void SetItemIsNull(int Index, bool Value);
  TDateTime ItemAsDateTime(int Index);
  void SetItemAsDateTime(int Index, TDateTime Value);
  double ItemAsFloat(int Index);
  void SetItemAsFloat(int Index, double Value);
  int ItemAsInteger(int Index);
  void SetItemAsInteger(int Index, int Value);
  std::string ItemAsString(int Index);
  void SetItemAsString(int Index, const std::string& Value);
  void SetItemAsObject(int Index, TOraObject* Value);

protected:
  // The collection's slots, deleted ones included: the physical index of
  // the next element appended.
  int PhysicalSize();
  void GrowTo(int Index);
  // The element's value and indicator; false when there is none.
  bool Element(int Index, void*& Value, OCIInd*& Indicator);
  // The value of a not-null element; null for a null or missing one.
  const void* ItemValue(int Index);
  void CheckItemType(std::initializer_list<std::uint16_t> Types, const char* TypeName);
};

class TOraNestTable : public TOraArray {
public:
  explicit TOraNestTable(TOraType* ObjectType = nullptr);

  void CheckType() override;
  // Elements not deleted.
  int GetSize() override;
  void DeleteItem(int Index);
};

// A new object, VARRAY or nested-table value (by DataType: dtObject, dtArray
// or dtTable) of the type, on the service context, with an instance of its
// own; the caller holds the one reference.
TOraObject* NewObjectValue(std::uint16_t DataType, TOraType* Type, OCISvcCtx* SvcCtx);
