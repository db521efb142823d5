#pragma once
// The guard every exported entry point runs its work in, which keeps C++
// exceptions inside the library. A call's EOciError becomes
// OCI_ERROR with its record on the caller's error handle; a handle that is not
// live becomes OCI_INVALID_HANDLE; anything else unexpected becomes ORA-00600.

#include "oci-emulator/oci/Handles.h"

#include <exception>
#include <new>

// The error handle of a call, or nullptr when the caller gave none (or a dead
// one: the call itself then answers OCI_INVALID_HANDLE).
inline TErrorHandle* CallErrorHandle(const void* errhp) {
  return static_cast<TErrorHandle*>(HandleRegistry::Find(errhp, OCI_HTYPE_ERROR));
}

template <class Body> sword GuardedCall(const void* errhp, Body&& body) {
  TErrorHandle* error = CallErrorHandle(errhp);
  if (error != nullptr) error->Clear();
  try {
    if (errhp != nullptr && error == nullptr) throw EInvalidHandle{};
    return body(error);
  } catch (const EInvalidHandle&) {
    return OCI_INVALID_HANDLE;
  } catch (const EOciError& e) {
    if (error != nullptr) error->Set(e);
    return OCI_ERROR;
  } catch (const std::bad_alloc&) {
    if (error != nullptr) error->Set(EOciError(OraOutOfMemory));
    return OCI_ERROR;
  } catch (const std::exception& e) {
    if (error != nullptr)
      error->Set(EOciError(OraInternal, std::string("internal error code, arguments: [") + e.what() + "]"));
    return OCI_ERROR;
  } catch (...) {
    if (error != nullptr) error->Set(EOciError(OraInternal));
    return OCI_ERROR;
  }
}
