/*
 * A read-only server-file locator built on TOraLob. CheckValue reads the contents only when a read
 * is pending and the file exists. It opens the file read-only around the read and closes it even
 * when the read fails. Exists, FileDir and FileName return false or empty for a locator that is
 * missing or not initialised, without making a server call.
 */
#include "dataaccess/oracle/OraCall.h"
#include "dataaccess/oracle/OraClasses.h"

#include <algorithm>

namespace {

// The longest directory alias and file name the server keeps, in bytes.
constexpr ub2 DirectoryAliasSize = 30;
constexpr ub2 FileNameSize = 255;
// OCILobFileExists: the directory or the file does not exist.
constexpr int NonexistentFile = 22285;

} // namespace

TOraFile::TOraFile(OCISvcCtx* SvcCtx) : TOraLob(SvcCtx) {}

TOraFile::~TOraFile() {
  try {
    TOraFile::FreeLob();
  } catch (...) {
    // A destructor cannot report it; the locator is let go either way.
  }
}

void TOraFile::CheckValue() {
  // With no pending read, or with a file that does not exist, nothing is opened or read.
  if (!FNeedRead || !Exists()) return;
  Open();
  try {
    ReadLob();
  } catch (...) {
    try {
      Close();
    } catch (...) {
      // The read's error is the one to report.
    }
    throw;
  }
  Close();
}

std::uint32_t TOraFile::GetSize() {
  // A pending read on a missing file reports size 0 instead of asking the base class.
  if (FNeedRead && !Exists()) return 0;
  return TOraLob::GetSize();
}

void TOraFile::AllocLob() {
  // Allocates at most once and records that this object allocated the locator.
  if (FhLob != nullptr) return;
  if (!OCIInited) InitOCI();
  Check(OCIEntryPoints.OCIDescriptorAlloc(hOCIEnv, reinterpret_cast<void**>(&FhLob), OCI_DTYPE_FILE, 0,
                                          nullptr));
  FOwnsLocator = true;
}

void TOraFile::FreeLob() {
  FreeLocator(OCI_DTYPE_FILE);
}

void TOraFile::Open() {
  CheckAlloc();
  CheckSession();
  // An uninitialised locator is neither opened nor closed.
  if (LobIsInit()) Check(OCIEntryPoints.OCILobFileOpen(FhSvcCtx, hOCIError(), FhLob, OCI_FILE_READONLY));
}

void TOraFile::Close() {
  CheckAlloc();
  CheckSession();
  if (LobIsInit()) Check(OCIEntryPoints.OCILobFileClose(FhSvcCtx, hOCIError(), FhLob));
}

bool TOraFile::Exists() {
  if (FhLob == nullptr || !LobIsInit()) return false;
  CheckSession();
  // An empty file name counts as a missing file without asking the server.
  if (FileName().empty()) return false;
  boolean flag = 0;
  const sword status = OCIEntryPoints.OCILobFileExists(FhSvcCtx, hOCIError(), FhLob, &flag);
  if (status == OCI_SUCCESS) return flag != 0;
  // The server's missing directory-or-file error means "no" and is not raised.
  if (GetOraErrorCode(status) == NonexistentFile) return false;
  Check(status);
  return false;
}

std::string TOraFile::FileDir() {
  if (FhLob == nullptr || !LobIsInit()) return {};
  OraText buffer[DirectoryAliasSize];
  ub2 length = sizeof buffer;
  Check(OCIEntryPoints.OCILobFileGetName(hOCIEnv, hOCIError(), FhLob, buffer, &length, nullptr, nullptr));
  // The length goes in as the buffer's capacity and comes back as the name's length; the min keeps
  // the copy inside the buffer.
  return std::string(reinterpret_cast<const char*>(buffer), std::min<std::size_t>(length, sizeof buffer));
}

std::string TOraFile::FileName() {
  if (FhLob == nullptr || !LobIsInit()) return {};
  OraText buffer[FileNameSize];
  ub2 length = sizeof buffer;
  Check(OCIEntryPoints.OCILobFileGetName(hOCIEnv, hOCIError(), FhLob, nullptr, nullptr, buffer, &length));
  return std::string(reinterpret_cast<const char*>(buffer), std::min<std::size_t>(length, sizeof buffer));
}
