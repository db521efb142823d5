/*
 * Encodes BFILE values as blobs and opens the files they name read-only under a directory. A
 * stored BFILE is a marker with its zero byte, then the directory name, a zero byte and the file
 * name. StoredBfile and BfileFromStored build and split that encoding. The SQL functions
 * SqlBfilename and SqlBfileValue make such a blob and check that a value is one. TDirectoryFile
 * keeps one checked descriptor, serves size and positioned reads from it, and closes it when
 * destroyed.
 */
#include "oci-emulator/server/Bfiles.h"

#include "oci-emulator/server/Errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr char Marker[] = "OCIEMU-BFILE";
// Counting the zero byte makes it part of the marker, so it separates the marker from the
// directory name.
constexpr std::size_t MarkerBytes = sizeof Marker; // with its zero byte

std::string ArgumentText(sqlite3_value* value) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text == nullptr ? std::string()
                         : std::string(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

// The real path of a file or folder, or empty when it has none.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string result(real);
  std::free(real);
  return result;
}

EOciError FileError(const char* operation) {
  return EOciError(OraFileOperationFailed,
                   std::string("file or LOB operation ") + operation + " failed\n" + std::strerror(errno));
}

bool Inside(const std::string& path, const std::string& folder) {
  const std::string prefix = folder == "/" ? folder : folder + "/";
  // The path must be strictly longer than folder plus "/", so the folder itself does not count.
  // With folder /data, /data/x passes and /database/x fails; "/" is kept as it is to avoid "//".
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::string StoredBfile(const TBfileName& file) {
  std::string stored(Marker, MarkerBytes);
  stored += file.Directory;
  stored += '\0';
  stored += file.Name;
  return stored;
}

bool BfileFromStored(const void* data, std::size_t size, TBfileName& file) {
  // A nil data pointer reads as zero bytes, which is no BFILE.
  const std::string_view bytes(static_cast<const char*>(data), data == nullptr ? 0 : size);
  if (bytes.size() < MarkerBytes || bytes.compare(0, MarkerBytes, std::string_view(Marker, MarkerBytes)) != 0)
    return false;
  // The first zero after the marker ends the directory name; the file name takes every remaining
  // byte. Marker, "D", zero, "f.txt" gives Directory "D" and Name "f.txt".
  const std::size_t separator = bytes.find('\0', MarkerBytes);
  if (separator == std::string_view::npos) return false;
  file.Directory = std::string(bytes.substr(MarkerBytes, separator - MarkerBytes));
  file.Name = std::string(bytes.substr(separator + 1));
  return true;
}

void SqlBfilename(sqlite3_context* context, int, sqlite3_value** argv) {
  const std::string directory = ArgumentText(argv[0]);
  // A zero byte would end the directory's name in the stored value early.
  if (directory.find('\0') != std::string::npos) throw EOciError(OraInvalidIdentifier);
  const std::string stored = StoredBfile({directory, ArgumentText(argv[1])});
  sqlite3_result_blob64(context, stored.data(), stored.size(), SQLITE_TRANSIENT);
}

void SqlBfileValue(sqlite3_context* context, int, sqlite3_value** argv) {
  TBfileName file;
  // SQL NULL passes; any other value must be a blob in the stored encoding.
  if (sqlite3_value_type(argv[0]) != SQLITE_NULL &&
      (sqlite3_value_type(argv[0]) != SQLITE_BLOB ||
       !BfileFromStored(sqlite3_value_blob(argv[0]), static_cast<std::size_t>(sqlite3_value_bytes(argv[0])),
                        file)))
    throw EOciError(OraInconsistentTypes, "inconsistent datatypes: expected FILE got another type");
  sqlite3_result_value(context, argv[0]);
}

TDirectoryFile::TDirectoryFile(const std::string& directoryPath, const std::string& name) {
  // Empty names, any slash, any "..", zero bytes and relative directory paths are refused, and the
  // object is left without a descriptor.
  if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
      name.find('\0') != std::string::npos || directoryPath.empty() || directoryPath.front() != '/')
    return;
  const std::string folder = RealPath(directoryPath);
  if (folder.empty()) return;
  // Not blocking: a named pipe would otherwise wait for a writer.
  const int descriptor =
      open((directoryPath + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (descriptor < 0) return;
  struct stat status {};
  // What was opened, wherever links led, is checked, so that a link changed
  // after the check cannot lead elsewhere.
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      !Inside(RealPath("/proc/self/fd/" + std::to_string(descriptor)), folder)) {
    close(descriptor);
    return;
  }
  FDescriptor = descriptor;
}

TDirectoryFile::~TDirectoryFile() {
  if (FDescriptor >= 0) close(FDescriptor);
}

std::uint64_t TDirectoryFile::Size() const {
  struct stat status {};
  // A failed fstat throws with the errno text.
  if (fstat(FDescriptor, &status) != 0) throw FileError("GETLENGTH");
  return static_cast<std::uint64_t>(status.st_size);
}

std::uint64_t TDirectoryFile::Read(std::uint64_t offset, std::uint64_t amount, void* buffer) const {
  std::uint64_t done = 0;
  // Short reads and EINTR are retried until amount is met. A zero-byte read stops at end of file,
  // so the result falls short when offset plus amount passes the file's end.
  while (done < amount) {
    const ssize_t got = pread(FDescriptor, static_cast<char*>(buffer) + done, amount - done,
                              static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw FileError("FILEREAD");
    if (got == 0) break;
    done += static_cast<std::uint64_t>(got);
  }
  return done;
}
