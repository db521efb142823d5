#pragma once
// What the OCI 7 calls of logon data areas (Oci7Entries.cpp) and cursor data
// areas (Oci7CursorEntries.cpp) share: the guard that turns a call's outcome
// into the area's return codes, and the reading of the calls' arguments.
//
// An OCI 7 call reports in its area: ReturnCode is the Oracle error number (0
// on success), and V2ReturnCode and the call's result the same outcome in the
// version 2 code set. That set is the number negated, except for the codes
// OCI 7 clients test by value: "no data found" is 4, "variable not in select
// list" -303 and "unique constraint violated" -9.

#include "oci-emulator/oci/OciCall.h"

#include <string>

// The version 2 code of an Oracle error number.
inline sword V2ReturnCode(int number) {
  switch (number) {
  case OraNoDataFound:
    return V2NoDataFound;
  case OraNotInSelectList:
    return V2NotInSelectList;
  case OraUniqueConstraint:
    return V2UniqueConstraint;
  default:
    return -number;
  }
}

inline sword FinishOci7Call(Cda_Def* area, int number) {
  area->ReturnCode = static_cast<ub2>(number);
  area->V2ReturnCode = static_cast<sb2>(V2ReturnCode(number));
  return V2ReturnCode(number);
}

// Runs body, whose EOciError is the call's outcome. Without an area there is
// nowhere to leave the outcome: the result alone says "not logged on".
template <class Body> sword Oci7Call(Cda_Def* area, Body&& body) {
  if (area == nullptr) return V2ReturnCode(OraNotLoggedOn);
  try {
    body();
    return FinishOci7Call(area, 0);
  } catch (const EInvalidHandle&) {
    return FinishOci7Call(area, OraNotLoggedOn);
  } catch (const EOciError& e) {
    return FinishOci7Call(area, e.Number());
  } catch (const std::bad_alloc&) {
    return FinishOci7Call(area, OraOutOfMemory);
  } catch (...) {
    return FinishOci7Call(area, OraInternal);
  }
}

// The service context a logon data area works on (its ClientState), checked
// against the handle registry; ORA-01012 when it is none.
inline TSvcCtxHandle& LdaService(const Lda_Def* lda) {
  auto* service = static_cast<TSvcCtxHandle*>(HandleRegistry::Find(lda->ClientState, OCI_HTYPE_SVCCTX));
  if (service == nullptr) throw EOciError(OraNotLoggedOn);
  return *service;
}

// An OCI 7 text argument: a length of -1 means NUL-terminated.
inline std::string Oci7Text(const OraText* text, sb4 length) {
  if (text == nullptr) return {};
  const char* chars = reinterpret_cast<const char*>(text);
  return length < 0 ? std::string(chars) : std::string(chars, static_cast<std::size_t>(length));
}
