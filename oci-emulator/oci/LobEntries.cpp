// The exported entry points of LOB locators: length, read, write and trim of
// the value a locator names (Lobs.h). Offsets are 1-based, amounts bytes.
// Callbacks, streamed pieces and national character sets are not offered.

#include "oci-emulator/oci/FileLocators.h"
#include "oci-emulator/oci/LobLocators.h"
#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/oci/OciExports.h"

#include <algorithm>

namespace {

constexpr ub1 ImplicitForm = 1; // SQLCS_IMPLICIT; 0 means the same

// The locator's cell; an empty LOB of no row and an uninitialised locator
// have none to write to.
const TLobCell& WritableCell(const TLobLocatorHandle& locator) {
  if (locator.State != TLobLocatorHandle::TState::Cell) throw EOciError(OraInvalidLobLocator);
  return locator.Cell;
}

void CheckTransfer(ub4 offset, const void* callback, ub1 csfrm) {
  if (offset == 0 || callback != nullptr || (csfrm != 0 && csfrm != ImplicitForm))
    throw EOciError(OraIllegalLobParameter);
}

} // namespace

extern "C" {

sword OCILobLocatorIsInit(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, boolean* is_initialized) {
  if (IsFileLocator(locp)) return FileLocatorIsInit(errhp, locp, is_initialized);
  return GuardedCall(errhp, [&](TErrorHandle*) {
    const auto& locator = Live<TLobLocatorHandle>(locp, OCI_DTYPE_LOB);
    if (is_initialized == nullptr) throw EOciError(OraIllegalLobParameter);
    *is_initialized = locator.State != TLobLocatorHandle::TState::Uninitialised;
    return OCI_SUCCESS;
  });
}

sword OCILobGetLength(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* lenp) {
  if (IsFileLocator(locp)) return FileLocatorLength(svchp, errhp, locp, lenp);
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    const auto& locator = Live<TLobLocatorHandle>(locp, OCI_DTYPE_LOB);
    if (lenp == nullptr) throw EOciError(OraIllegalLobParameter);
    service.ConnectedServer();
    TDatabase& database = service.SessionDatabase();
    if (locator.State == TLobLocatorHandle::TState::Uninitialised) throw EOciError(OraInvalidLobLocator);
    *lenp = locator.State == TLobLocatorHandle::TState::Empty
                ? 0
                : static_cast<ub4>(LobLength(database.Handle(), locator.Cell));
    return OCI_SUCCESS;
  });
}

sword OCILobRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset, void* bufp,
                 ub4 bufl, void* ctxp, OCICallbackLobRead cbfp, ub2 csid, ub1 csfrm) {
  if (IsFileLocator(locp)) return FileLocatorRead(svchp, errhp, locp, amtp, offset, bufp, bufl, cbfp);
  return GuardedCall(errhp, [&](TErrorHandle*) -> sword {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    const auto& locator = Live<TLobLocatorHandle>(locp, OCI_DTYPE_LOB);
    if (amtp == nullptr || bufp == nullptr) throw EOciError(OraIllegalLobParameter);
    CheckTransfer(offset, reinterpret_cast<const void*>(cbfp), csfrm);
    service.ConnectedServer();
    TDatabase& database = service.SessionDatabase();
    if (locator.State == TLobLocatorHandle::TState::Uninitialised) throw EOciError(OraInvalidLobLocator);
    // An amount of 0 asks for as much as the buffer takes.
    const ub4 wanted = *amtp == 0 ? bufl : std::min(*amtp, bufl);
    *amtp = locator.State == TLobLocatorHandle::TState::Empty
                ? 0
                : static_cast<ub4>(ReadLob(database.Handle(), locator.Cell, offset - 1, wanted, bufp));
    return *amtp == 0 && wanted != 0 ? OCI_NO_DATA : OCI_SUCCESS;
  });
}

sword OCILobWrite(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset, void* bufp,
                  ub4 buflen, ub1 piece, void* ctxp, OCICallbackLobWrite cbfp, ub2 csid, ub1 csfrm) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    const auto& locator = Live<TLobLocatorHandle>(locp, OCI_DTYPE_LOB);
    if (amtp == nullptr || (bufp == nullptr && buflen != 0) || piece != OCI_ONE_PIECE)
      throw EOciError(OraIllegalLobParameter);
    CheckTransfer(offset, reinterpret_cast<const void*>(cbfp), csfrm);
    service.ConnectedServer();
    TDatabase& database = service.SessionDatabase();
    const TLobCell& cell = WritableCell(locator);
    // Never past the caller's buffer, whatever the amount says.
    const ub4 amount = std::min(*amtp, buflen);
    WriteLob(database, cell, offset - 1, bufp, amount);
    *amtp = amount;
    return OCI_SUCCESS;
  });
}

sword OCILobTrim(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    const auto& locator = Live<TLobLocatorHandle>(locp, OCI_DTYPE_LOB);
    service.ConnectedServer();
    TrimLob(service.SessionDatabase(), WritableCell(locator), newlen);
    return OCI_SUCCESS;
  });
}

} // extern "C"
