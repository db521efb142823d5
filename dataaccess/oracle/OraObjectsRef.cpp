#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraObjects.h"
#include "framework/base/Exceptions.h"

namespace {

// ORA-21700: the object a REF points to does not exist or was deleted.
constexpr int ObjectDeleted = 21700;

} // namespace

TOraRef::TOraRef(TOraType* ObjectType) : TOraObject(ObjectType) {}

void TOraRef::Detach() {
  TOraObject::Detach();
  FOCIRef = nullptr;
}

void TOraRef::SetOCIRef(OCIRef* Value) {
  if (Value == FOCIRef) return;
  FreeObject();
  FOCIRef = Value;
  FInvalid = false;
}

bool TOraRef::RefIsNull() const {
  return FOCIRef == nullptr || OCIEntryPoints.OCIRefIsNull(hOCIEnv, FOCIRef) != 0;
}

void TOraRef::Clear() {
  if (FOCIRef == nullptr) return;
  OCIEntryPoints.OCIRefClear(hOCIEnv, FOCIRef);
  FOCIRef = nullptr;
  FInvalid = false;
}

bool TOraRef::GetIsNull() {
  return RefIsNull() || FInvalid;
}

void TOraRef::SetIsNull(bool Value) {
  if (Value) Clear();
}

void TOraRef::ReadObject() {
  QV_ASSERT(FInstance == nullptr, "OraObjects");
  if (RefIsNull()) RaiseError("OCIRef is not assigned");
  DetachChildren();
  const sword status = OCIEntryPoints.OCIObjectPin(hOCIEnv, hOCIError(), FOCIRef, nullptr, OCI_PIN_ANY,
                                                   OCI_DURATION_SESSION, OCI_LOCK_NONE, &FInstance);
  if (status != OCI_SUCCESS && status != OCI_SUCCESS_WITH_INFO) {
    FInstance = nullptr;
    // Only an object that is gone reads as a null REF; anything else (a
    // lost connection above all) is the caller's to know.
    if (GetOraErrorCode(status) != ObjectDeleted) RaiseOraError(status);
    FInvalid = true;
    return;
  }
  FInvalid = false;
  if (FIndicator == nullptr)
    Check(OCIEntryPoints.OCIObjectGetInd(hOCIEnv, hOCIError(), FInstance, &FIndicator));
}

void TOraRef::Assign(TOraObject* Source) {
  auto* source = dynamic_cast<TOraRef*>(Source);
  if (source == nullptr) {
    TOraObject::Assign(Source);
    return;
  }
  // The object pinned for the old REF is not the new one's.
  FreeObject();
  FInvalid = false;
  if (source->RefIsNull()) {
    Clear();
    return;
  }
  Check(OCIEntryPoints.OCIRefAssign(hOCIEnv, hOCIError(), source->FOCIRef, &FOCIRef));
}
