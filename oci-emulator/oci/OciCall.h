#pragma once
// The guard every exported entry point runs its work in, which keeps C++
// exceptions inside the library. A call's EOciError becomes
// OCI_ERROR with its record on the caller's error handle; a handle that is not
// live becomes OCI_INVALID_HANDLE; anything else unexpected becomes ORA-00600.

#include "oci-emulator/oci/Handles.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <string>

// The error handle of a call, or nullptr when the caller gave none (or a dead
// one: the call itself then answers OCI_INVALID_HANDLE).
inline TErrorHandle* CallErrorHandle(const void* errhp) {
  return static_cast<TErrorHandle*>(HandleRegistry::Find(errhp, OCI_HTYPE_ERROR));
}

// OCIAttrGet's answer of a scalar attribute.
template <class T> void Answer(void* attributep, ub4* sizep, T value) {
  if (attributep == nullptr) throw EOciError(OraIllegalAttribute);
  std::memcpy(attributep, &value, sizeof value);
  if (sizep != nullptr) *sizep = sizeof value;
}

// OCIAttrGet's answer of a text attribute: a pointer to the characters, which
// live as long as the handle, and their length in bytes.
inline void AnswerText(void* attributep, ub4* sizep, const std::string& text) {
  if (attributep == nullptr) throw EOciError(OraIllegalAttribute);
  *static_cast<const OraText**>(attributep) = reinterpret_cast<const OraText*>(text.c_str());
  if (sizep != nullptr) *sizep = static_cast<ub4>(text.size());
}

// Text copied into a caller's buffer of `size` bytes, cut to fit and ended
// with a NUL; the bytes copied before the NUL.
inline std::size_t CopyText(const std::string& text, OraText* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  const std::size_t copied = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return copied;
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
