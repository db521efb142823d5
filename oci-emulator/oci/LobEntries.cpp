// The exported entry points of LOB locators: length, read, write and trim of
// the value a locator names (Lobs.h). Offsets are 1-based; offsets, lengths
// and amounts count bytes of a BLOB and characters of a CLOB, while buffer
// sizes are bytes. A write may come in pieces the caller polls for
// (OCI_FIRST_PIECE, OCI_NEXT_PIECE ..., OCI_LAST_PIECE, each answered with
// OCI_NEED_DATA but the last). Callbacks and national character sets are not
// offered.

#include "oci-emulator/oci/FileLocators.h"
#include "oci-emulator/oci/LobLocators.h"
#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/oci/OciExports.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr ub1 ImplicitForm = 1; // SQLCS_IMPLICIT; 0 means the same

// The locator's cell; an empty LOB of no row and an uninitialised locator
// have none to write to. As in Oracle, a change goes only to a row the
// session's transaction holds: selected FOR UPDATE, or written by it.
const TLobCell& WritableCell(TDatabase& database, const TLobLocatorHandle& locator) {
  if (locator.State != TLobLocatorHandle::TState::Cell) throw EOciError(OraInvalidLobLocator);
  if (!database.HoldsRow(locator.Cell.Table, locator.Cell.Rowid)) throw EOciError(OraLobRowNotLocked);
  return locator.Cell;
}

// One piece of a write in pieces: written after the pieces before it, with
// the part of a CLOB character the last one ended inside of. OCI_NEED_DATA
// until the last piece, whose write must bring the total announced.
sword WritePiece(TDatabase& database, TLobLocatorHandle& locator, ub4* amtp, const void* bufp, ub4 buflen,
                 ub1 piece) {
  TLobLocatorHandle::TPieceWrite& write = *locator.Pieces;
  const TLobCell& cell = WritableCell(database, locator);
  std::string data = write.Pending;
  data.append(static_cast<const char*>(bufp), buflen);
  const std::uint64_t left = write.Amount == 0 ? UINT64_MAX : write.Amount - write.Written;
  const std::uint64_t units =
      WriteLob(database, cell, write.Offset + write.Written, data.data(), data.size(), left);
  write.Written += units;
  write.Pending = data.substr(UnitBytes(cell, data, units));
  *amtp = static_cast<ub4>(write.Written);
  const bool overflow = write.Amount != 0 && write.Written == write.Amount && !write.Pending.empty();
  if (piece != OCI_LAST_PIECE && !overflow) return OCI_NEED_DATA;
  // The pieces end: what was announced, and nothing cut, or it is refused.
  const bool whole = write.Pending.empty() && (write.Amount == 0 || write.Written == write.Amount);
  locator.Pieces.reset();
  if (!whole) throw EOciError(OraIllegalLobParameter);
  return OCI_SUCCESS;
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
    const std::uint64_t wanted = *amtp == 0 ? UINT64_MAX : *amtp;
    *amtp = locator.State == TLobLocatorHandle::TState::Empty
                ? 0
                : static_cast<ub4>(ReadLob(database.Handle(), locator.Cell, offset - 1, wanted, bufp, bufl));
    if (*amtp != 0 || bufl == 0) return OCI_SUCCESS;
    // Nothing read short of the end: the buffer cannot take the character
    // there, and an end of data would be a wrong answer.
    if (locator.State == TLobLocatorHandle::TState::Cell &&
        offset - 1 < LobLength(database.Handle(), locator.Cell))
      throw EOciError(OraIllegalLobParameter);
    return OCI_NO_DATA;
  });
}

sword OCILobWrite(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset, void* bufp,
                  ub4 buflen, ub1 piece, void* ctxp, OCICallbackLobWrite cbfp, ub2 csid, ub1 csfrm) {
  return GuardedCall(errhp, [&](TErrorHandle*) -> sword {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    auto& locator = Live<TLobLocatorHandle>(locp, OCI_DTYPE_LOB);
    if (amtp == nullptr || (bufp == nullptr && buflen != 0)) throw EOciError(OraIllegalLobParameter);
    // A write in pieces begins with the first and goes on with the others.
    const bool continued = piece == OCI_NEXT_PIECE || piece == OCI_LAST_PIECE;
    if (continued != locator.Pieces.has_value() ||
        (!continued && piece != OCI_ONE_PIECE && piece != OCI_FIRST_PIECE)) {
      locator.Pieces.reset();
      throw EOciError(OraIllegalLobParameter);
    }
    if (!continued) CheckTransfer(offset, reinterpret_cast<const void*>(cbfp), csfrm);
    service.ConnectedServer();
    TDatabase& database = service.SessionDatabase();
    if (piece == OCI_ONE_PIECE) {
      const TLobCell& cell = WritableCell(database, locator);
      // Never past the caller's buffer, whatever the amount says.
      *amtp = static_cast<ub4>(WriteLob(database, cell, offset - 1, bufp, buflen, *amtp));
      return OCI_SUCCESS;
    }
    if (piece == OCI_FIRST_PIECE) locator.Pieces = TLobLocatorHandle::TPieceWrite{offset - 1, *amtp, 0, {}};
    try {
      return WritePiece(database, locator, amtp, bufp, buflen, piece);
    } catch (...) {
      locator.Pieces.reset();
      throw;
    }
  });
}

OCIEMU_EXPORT OCILobCharSetForm_t OCILobCharSetForm;

// The form of a CLOB's text is the implicit one; a BLOB, and an empty LOB
// that belongs to no column yet, have none.
sword OCILobCharSetForm(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* locp, ub1* csfrm) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    if (csfrm == nullptr) throw EOciError(OraIllegalLobParameter);
    if (IsFileLocator(locp)) {
      *csfrm = 0;
      return OCI_SUCCESS;
    }
    const auto& locator = Live<TLobLocatorHandle>(locp, OCI_DTYPE_LOB);
    if (locator.State == TLobLocatorHandle::TState::Uninitialised) throw EOciError(OraInvalidLobLocator);
    *csfrm = locator.State == TLobLocatorHandle::TState::Cell && locator.Cell.Clob ? ImplicitForm : 0;
    return OCI_SUCCESS;
  });
}

sword OCILobTrim(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    const auto& locator = Live<TLobLocatorHandle>(locp, OCI_DTYPE_LOB);
    service.ConnectedServer();
    TDatabase& database = service.SessionDatabase();
    TrimLob(database, WritableCell(database, locator), newlen);
    return OCI_SUCCESS;
  });
}

} // extern "C"
