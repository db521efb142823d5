// The exported entry points of the client's release, environments, handles,
// errors, connections, sessions and transactions. Statement entry points are
// in OciStatementEntries.cpp.

#include "oci-emulator/oci/FileLocators.h"
#include "oci-emulator/oci/LobLocators.h"
#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/oci/OciExports.h"
#include "oci-emulator/oci/Sessions.h"
#include "oci-emulator/oci/Statement.h"
#include "oci-emulator/oci/TypeDescribe.h"

#include <algorithm>
#include <iterator>

namespace {

// A null envhpp fails without creating a handle. The caller's handle is the environment's own
// address, written before the registry takes ownership.
sword NewEnvironment(OCIEnv** envhpp) {
  if (envhpp == nullptr) return OCI_ERROR;
  auto env = std::make_unique<TEnvHandle>();
  *envhpp = reinterpret_cast<OCIEnv*>(env.get());
  HandleRegistry::Adopt(std::move(env));
  return OCI_SUCCESS;
}

} // namespace

extern "C" {

// Declared with the shared function type, so a definition below with a different signature fails
// to compile.
OCIEMU_EXPORT OCIClientVersion_t OCIClientVersion;

// The client's release, as Oracle's clients since 10g answer it: this one is
// 8.1.7.0.0, the release its version section names.
void OCIClientVersion(sword* major_version, sword* minor_version, sword* update_num, sword* patch_num,
                      sword* port_update_num) {
  const sword release[] = {8, 1, 7, 0, 0};
  sword* const parts[] = {major_version, minor_version, update_num, patch_num, port_update_num};
  for (std::size_t i = 0; i < std::size(parts); ++i)
    if (parts[i] != nullptr) *parts[i] = release[i];
}

sword OCIEnvCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, void* (*malocfp)(void*, size_t),
                   void* (*ralocfp)(void*, void*, size_t), void (*mfreefp)(void*, void*), size_t xtramemsz,
                   void** usrmempp) {
  // No error handle exists yet, so failures come back only as return codes. mode and ctxp are not
  // used.
  return GuardedCall(nullptr, [&](TErrorHandle*) -> sword {
    // Memory callbacks and extra user memory are not offered; no caller uses them.
    if (malocfp != nullptr || ralocfp != nullptr || mfreefp != nullptr || xtramemsz != 0) return OCI_ERROR;
    return NewEnvironment(envhpp);
  });
}

sword OCIInitialize(ub4 mode, void* ctxp, void* (*malocfp)(void*, size_t),
                    void* (*ralocfp)(void*, void*, size_t), void (*mfreefp)(void*, void*)) {
  // Creates nothing; only a call that offers memory callbacks fails.
  if (malocfp != nullptr || ralocfp != nullptr || mfreefp != nullptr) return OCI_ERROR;
  return OCI_SUCCESS;
}

sword OCIEnvInit(OCIEnv** envpp, ub4 mode, size_t xtramem_sz, void** usrmempp) {
  return GuardedCall(nullptr, [&](TErrorHandle*) -> sword {
    if (xtramem_sz != 0) return OCI_ERROR;
    return NewEnvironment(envpp);
  });
}

sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t xtramem_sz, void** usrmempp) {
  return GuardedCall(nullptr, [&](TErrorHandle*) -> sword {
    // Every handle needs a live environment as its parent. A dead or wrong parent, or nowhere to
    // return the handle, gives OCI_INVALID_HANDLE.
    auto* env = static_cast<TEnvHandle*>(HandleRegistry::Find(parenth, OCI_HTYPE_ENV));
    if (env == nullptr || hndlpp == nullptr) return OCI_INVALID_HANDLE;
    if (xtramem_sz != 0) return OCI_ERROR;
    std::unique_ptr<THandle> handle;
    // Only these six types can be allocated; any other gives OCI_ERROR.
    switch (type) {
    case OCI_HTYPE_ERROR:
      handle = std::make_unique<TErrorHandle>(env);
      break;
    case OCI_HTYPE_SVCCTX:
      handle = std::make_unique<TSvcCtxHandle>(env);
      break;
    case OCI_HTYPE_STMT:
      handle = std::make_unique<TStmtHandle>(env);
      break;
    case OCI_HTYPE_SERVER:
      handle = std::make_unique<TServerHandle>(env);
      break;
    case OCI_HTYPE_SESSION:
      handle = std::make_unique<TSessionHandle>(env);
      break;
    case OCI_HTYPE_DESCRIBE:
      handle = std::make_unique<TDescribeHandle>(env);
      break;
    default:
      return OCI_ERROR;
    }
    *hndlpp = handle.get();
    HandleRegistry::Adopt(std::move(handle));
    return OCI_SUCCESS;
  });
}

sword OCIHandleFree(void* hndlp, ub4 type) {
  return GuardedCall(nullptr, [&](TErrorHandle*) -> sword {
    if (type == OCI_HTYPE_SESSION) {
      // A session freed while begun goes away like an ended one.
      auto* session = static_cast<TSessionHandle*>(HandleRegistry::Find(hndlp, type));
      if (session != nullptr) {
        try {
          EndSession(*session);
        } catch (...) {
          session->Database.reset();
        }
      }
    }
    // An unknown, dead or differently typed handle gives OCI_INVALID_HANDLE.
    return HandleRegistry::Free(hndlp, type) ? OCI_SUCCESS : OCI_INVALID_HANDLE;
  });
}

sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t xtramem_sz, void** usrmempp) {
  return GuardedCall(nullptr, [&](TErrorHandle*) -> sword {
    auto* env = static_cast<TEnvHandle*>(HandleRegistry::Find(parenth, OCI_HTYPE_ENV));
    if (env == nullptr || descpp == nullptr) return OCI_INVALID_HANDLE;
    if (xtramem_sz != 0) return OCI_ERROR;
    if (type == OCI_DTYPE_LOB) {
      auto locator = std::make_unique<TLobLocatorHandle>(env);
      *descpp = locator.get();
      HandleRegistry::Adopt(std::move(locator));
      return OCI_SUCCESS;
    }
    if (type == OCI_DTYPE_FILE) {
      auto locator = std::make_unique<TFileLocatorHandle>(env);
      *descpp = locator.get();
      HandleRegistry::Adopt(std::move(locator));
      return OCI_SUCCESS;
    }
    if (type != OCI_DTYPE_ROWID) return OCI_ERROR;
    auto descriptor = std::make_unique<TRowidHandle>(env);
    *descpp = &descriptor->Descriptor;
    HandleRegistry::Adopt(std::move(descriptor));
    return OCI_SUCCESS;
  });
}

sword OCIDescriptorFree(void* descp, ub4 type) {
  return GuardedCall(nullptr, [&](TErrorHandle*) -> sword {
    return HandleRegistry::Free(descp, type) ? OCI_SUCCESS : OCI_INVALID_HANDLE;
  });
}

sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                  ub4 type) {
  // Not run through GuardedCall, which would clear the error handle before its record could be
  // read. A live environment holds no records, so it answers OCI_NO_DATA.
  if (type == OCI_HTYPE_ENV)
    return HandleRegistry::Find(hndlp, OCI_HTYPE_ENV) != nullptr ? OCI_NO_DATA : OCI_INVALID_HANDLE;
  if (type != OCI_HTYPE_ERROR) return OCI_INVALID_HANDLE;
  auto* error = static_cast<TErrorHandle*>(HandleRegistry::Find(hndlp, OCI_HTYPE_ERROR));
  if (error == nullptr) return OCI_INVALID_HANDLE;
  // The server keeps one record per error.
  if (recordno != 1 || !error->HasRecord()) return OCI_NO_DATA;
  if (errcodep != nullptr) *errcodep = error->Number;
  // The text is cut to bufsiz minus one byte and ended with a NUL. sqlstate is not written.
  CopyText(error->Text, bufp, bufsiz);
  return OCI_SUCCESS;
}

sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len, ub4 mode) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& server = Live<TServerHandle>(srvhp, OCI_HTYPE_SERVER);
    // A null link becomes an empty connect string, and a negative length counts as 0.
    const std::string connect = dblink == nullptr
                                    ? std::string()
                                    : std::string(reinterpret_cast<const char*>(dblink),
                                                  static_cast<std::size_t>(std::max(dblink_len, 0)));
    AttachServer(server, connect);
    return OCI_SUCCESS;
  });
}

sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    DetachServer(Live<TServerHandle>(srvhp, OCI_HTYPE_SERVER));
    return OCI_SUCCESS;
  });
}

sword OCIServerVersion(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    TServerHandle* server = nullptr;
    if (hndltype == OCI_HTYPE_SVCCTX) {
      server = &Live<TSvcCtxHandle>(hndlp, OCI_HTYPE_SVCCTX).ConnectedServer();
    } else {
      server = &Live<TServerHandle>(hndlp, OCI_HTYPE_SERVER);
      server->CheckConnected();
    }
    CopyText(ServerBanner(*server), bufp, bufsz);
    return OCI_SUCCESS;
  });
}

sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt, ub4 mode) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    BeginSession(Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX), Live<TSessionHandle>(usrhp, OCI_HTYPE_SESSION),
                 credt);
    return OCI_SUCCESS;
  });
}

sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    // Without usrhp, the service context's own session is the one ended.
    TSessionHandle& session = usrhp != nullptr ? Live<TSessionHandle>(usrhp, OCI_HTYPE_SESSION)
                                               : Live<TSessionHandle>(service.Session, OCI_HTYPE_SESSION);
    // Runs before the logoff; its result is not used.
    service.ConnectedServer();
    LogOffSession(session);
    return OCI_SUCCESS;
  });
}

sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    // Runs before the commit; its result is not used.
    service.ConnectedServer();
    service.SessionDatabase().Commit();
    return OCI_SUCCESS;
  });
}

sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    service.ConnectedServer();
    service.SessionDatabase().Rollback();
    return OCI_SUCCESS;
  });
}

sword OCIBreak(void* hndlp, OCIError* errhp) {
  // Called from another thread while a statement runs, with the error handle
  // that statement's call will fill: the handle is touched only on failure.
  TErrorHandle* error = nullptr;
  try {
    error = CallErrorHandle(errhp);
    auto* service = static_cast<TSvcCtxHandle*>(HandleRegistry::Find(hndlp, OCI_HTYPE_SVCCTX));
    if ((errhp != nullptr && error == nullptr) || service == nullptr) return OCI_INVALID_HANDLE;
    BreakSession(*service);
    return OCI_SUCCESS;
  } catch (const EOciError& e) {
    if (error != nullptr) error->Set(e);
    return OCI_ERROR;
  } catch (...) {
    if (error != nullptr) error->Set(EOciError(OraInternal));
    return OCI_ERROR;
  }
}

// Nothing to set up: mode is ignored and 0 is returned.
sword opinit(ub4 mode) {
  return 0;
}

// A test hook whose handle may be a server, or a service context whose Server is then used.
sword ociemu_inject(void* handle, int kind, int errorNumber) {
  TServerHandle* server = static_cast<TServerHandle*>(HandleRegistry::Find(handle, OCI_HTYPE_SERVER));
  if (server == nullptr) {
    auto* service = static_cast<TSvcCtxHandle*>(HandleRegistry::Find(handle, OCI_HTYPE_SVCCTX));
    if (service == nullptr) return OCI_INVALID_HANDLE;
    server = static_cast<TServerHandle*>(HandleRegistry::Find(service->Server, OCI_HTYPE_SERVER));
    if (server == nullptr) return OCI_INVALID_HANDLE;
  }
  // Losing the connection falls back to OraEndOfFile when the number is 0. Success-with-info
  // accepts any number, while the two fetch faults need a nonzero one. Any other kind changes
  // nothing and returns OCI_ERROR, and each accepted fault replaces the one set before.
  if (kind == OciEmuLoseConnection)
    server->Fault = {kind, errorNumber != 0 ? errorNumber : OraEndOfFile};
  else if (kind == OciEmuSuccessWithInfo ||
           ((kind == OciEmuFailAfterFetch || kind == OciEmuFailInFetch) && errorNumber != 0))
    server->Fault = {kind, errorNumber};
  else
    return OCI_ERROR;
  return OCI_SUCCESS;
}

} // extern "C"
