// The exported entry points of file locators: open, close, whether a file is
// open or exists, and its names; and the length and reads that OCILobGetLength
// and OCILobRead hand over for a file locator. Files are found through their
// directory object in the session's database (Directories.h) and only ever
// inside its folder (Bfiles.h).

#include "oci-emulator/oci/FileLocators.h"
#include "oci-emulator/oci/OciCall.h"
#include "oci-emulator/oci/OciExports.h"
#include "oci-emulator/server/Directories.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The locator's file looked for through its directory object, for
// `operation`; ORA-22275 for a locator that names nothing, ORA-22285 when the
// directory object does not exist. The file may be missing (not IsOpen).
std::unique_ptr<TDirectoryFile> LookUp(TSvcCtxHandle& service, const TFileLocatorHandle& locator,
                                       const std::string& operation) {
  service.ConnectedServer();
  TDatabase& database = service.SessionDatabase();
  if (!locator.Initialised) throw EOciError(OraInvalidLobLocator);
  const std::optional<std::string> path = DirectoryPath(database.Handle(), locator.File.Directory);
  if (!path)
    throw EOciError(OraNonexistentFile, "non-existent directory or file for " + operation + " operation");
  return std::make_unique<TDirectoryFile>(*path, locator.File.Name);
}

std::unique_ptr<TDirectoryFile> Existing(TSvcCtxHandle& service, const TFileLocatorHandle& locator,
                                         const std::string& operation) {
  std::unique_ptr<TDirectoryFile> file = LookUp(service, locator, operation);
  if (!file->IsOpen())
    throw EOciError(OraFileOperationFailed,
                    "file or LOB operation " + operation + " failed\nNo such file or directory");
  return file;
}

EOciError NotOpen(const std::string& operation) {
  return EOciError(OraFileNotOpen, "cannot perform " + operation + " operation on an unopened file or LOB");
}

// One half of OCILobFileGetName: the name into a buffer of *length bytes,
// never cut.
void CopyName(const std::string& name, OraText* buffer, ub2* length) {
  if (buffer == nullptr) return;
  if (length == nullptr) throw EOciError(OraIllegalLobParameter);
  if (name.size() > *length) throw EOciError(OraFileNameTooLong);
  std::memcpy(buffer, name.data(), name.size());
  *length = static_cast<ub2>(name.size());
}

} // namespace

sword FileLocatorIsInit(OCIError* errhp, const OCILobLocator* locp, boolean* is_initialized) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    const auto& locator = Live<TFileLocatorHandle>(locp, OCI_DTYPE_FILE);
    if (is_initialized == nullptr) throw EOciError(OraIllegalLobParameter);
    *is_initialized = locator.Initialised;
    return OCI_SUCCESS;
  });
}

sword FileLocatorLength(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* lenp) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    const auto& locator = Live<TFileLocatorHandle>(locp, OCI_DTYPE_FILE);
    if (lenp == nullptr) throw EOciError(OraIllegalLobParameter);
    service.ConnectedServer();
    service.SessionDatabase();
    if (!locator.Initialised) throw EOciError(OraInvalidLobLocator);
    // A file need not be open to tell its length.
    std::unique_ptr<TDirectoryFile> looked;
    const TDirectoryFile* file = locator.Open.get();
    if (file == nullptr) {
      looked = Existing(service, locator, "GETLENGTH");
      file = looked.get();
    }
    const std::uint64_t size = file->Size();
    if (size > std::numeric_limits<ub4>::max())
      throw EOciError(OraFileOperationFailed, "file or LOB operation GETLENGTH failed\nFile too large");
    *lenp = static_cast<ub4>(size);
    return OCI_SUCCESS;
  });
}

sword FileLocatorRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset,
                      void* bufp, ub4 bufl, OCICallbackLobRead cbfp) {
  return GuardedCall(errhp, [&](TErrorHandle*) -> sword {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    const auto& locator = Live<TFileLocatorHandle>(locp, OCI_DTYPE_FILE);
    if (amtp == nullptr || bufp == nullptr || offset == 0 || cbfp != nullptr)
      throw EOciError(OraIllegalLobParameter);
    service.ConnectedServer();
    service.SessionDatabase();
    if (!locator.Initialised) throw EOciError(OraInvalidLobLocator);
    if (!locator.Open) throw NotOpen("FILEREAD");
    // An amount of 0 asks for as much as the buffer takes.
    const ub4 wanted = *amtp == 0 ? bufl : std::min(*amtp, bufl);
    *amtp = static_cast<ub4>(locator.Open->Read(offset - 1, wanted, bufp));
    return *amtp == 0 && wanted != 0 ? OCI_NO_DATA : OCI_SUCCESS;
  });
}

extern "C" {

sword OCILobFileOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, ub1 mode) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    auto& locator = Live<TFileLocatorHandle>(filep, OCI_DTYPE_FILE);
    // Files are only ever read.
    if (mode != OCI_FILE_READONLY) throw EOciError(OraIllegalLobParameter);
    std::unique_ptr<TDirectoryFile> file = Existing(service, locator, "FILEOPEN");
    if (!locator.Open) locator.Open = std::move(file);
    return OCI_SUCCESS;
  });
}

sword OCILobFileClose(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    auto& locator = Live<TFileLocatorHandle>(filep, OCI_DTYPE_FILE);
    service.ConnectedServer();
    if (!locator.Initialised) throw EOciError(OraInvalidLobLocator);
    if (!locator.Open) throw NotOpen("FILECLOSE");
    locator.Open.reset();
    return OCI_SUCCESS;
  });
}

sword OCILobFileIsOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, boolean* flag) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    const auto& locator = Live<TFileLocatorHandle>(filep, OCI_DTYPE_FILE);
    if (flag == nullptr) throw EOciError(OraIllegalLobParameter);
    service.ConnectedServer();
    if (!locator.Initialised) throw EOciError(OraInvalidLobLocator);
    *flag = locator.Open != nullptr;
    return OCI_SUCCESS;
  });
}

sword OCILobFileExists(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, boolean* flag) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    auto& service = Live<TSvcCtxHandle>(svchp, OCI_HTYPE_SVCCTX);
    const auto& locator = Live<TFileLocatorHandle>(filep, OCI_DTYPE_FILE);
    if (flag == nullptr) throw EOciError(OraIllegalLobParameter);
    // A missing directory object is an error; a missing file is an answer.
    *flag = LookUp(service, locator, "FILEEXISTS")->IsOpen();
    return OCI_SUCCESS;
  });
}

sword OCILobFileGetName(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* filep, OraText* dir_alias,
                        ub2* d_length, OraText* filename, ub2* f_length) {
  return GuardedCall(errhp, [&](TErrorHandle*) {
    const auto& locator = Live<TFileLocatorHandle>(filep, OCI_DTYPE_FILE);
    if (!locator.Initialised) throw EOciError(OraInvalidLobLocator);
    CopyName(locator.File.Directory, dir_alias, d_length);
    CopyName(locator.File.Name, filename, f_length);
    return OCI_SUCCESS;
  });
}

} // extern "C"
