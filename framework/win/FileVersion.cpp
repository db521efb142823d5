#include "framework/win/FileVersion.h"

#include "framework/base/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A version block is a few hundred bytes. The cap keeps a hostile header from
// making us read a large part of a file.
constexpr std::uint64_t MaxBlockSize = std::uint64_t{64} * 1024;

constexpr unsigned char HostByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Random access to the bytes of a file or of a memory image. Every read is
// checked against the size first, so no offset taken from the data can reach
// outside it.
class TByteSource {
public:
  explicit TByteSource(std::uint64_t size) : FSize(size) {}
  virtual ~TByteSource() = default;

  std::uint64_t Size() const { return FSize; }

  bool Read(std::uint64_t offset, std::uint64_t count, void* out) const {
    if (offset > FSize || count > FSize - offset) return false;
    return ReadChecked(offset, count, out);
  }

private:
  virtual bool ReadChecked(std::uint64_t offset, std::uint64_t count, void* out) const = 0;

  std::uint64_t FSize;
};

class TImageSource : public TByteSource {
public:
  TImageSource(const void* image, std::size_t size) : TByteSource(size), FImage(image) {}

private:
  bool ReadChecked(std::uint64_t offset, std::uint64_t count, void* out) const override {
    if (count > 0) std::memcpy(out, static_cast<const unsigned char*>(FImage) + offset, count);
    return true;
  }

  const void* FImage;
};

class TFileSource : public TByteSource {
public:
  TFileSource(int fd, std::uint64_t size) : TByteSource(size), FFd(fd) {}

private:
  bool ReadChecked(std::uint64_t offset, std::uint64_t count, void* out) const override {
    auto* bytes = static_cast<unsigned char*>(out);
    while (count > 0) {
      ssize_t got = ::pread(FFd, bytes, count, static_cast<off_t>(offset));
      if (got <= 0) return false; // an error, or the file shrank under us
      bytes += got;
      offset += static_cast<std::uint64_t>(got);
      count -= static_cast<std::uint64_t>(got);
    }
    return true;
  }

  int FFd;
};

class TSectionTable {
public:
  explicit TSectionTable(const TByteSource& source) : FSource(source) {}

  // Reads the ELF header and locates the section header table and the table
  // of section names.
  bool Open() {
    Elf64_Ehdr header;
    if (!FSource.Read(0, sizeof header, &header)) return false;
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return false;
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != HostByteOrder) return false;
    if (header.e_shoff == 0 || header.e_shentsize < sizeof(Elf64_Shdr)) return false;
    FOffset = header.e_shoff;
    FEntrySize = header.e_shentsize;
    FCount = header.e_shnum;
    std::uint64_t namesIndex = header.e_shstrndx;
    // With very many sections the real count and name-table index live in
    // section 0.
    if (FCount == 0 || namesIndex == SHN_XINDEX) {
      Elf64_Shdr first;
      if (!FSource.Read(FOffset, sizeof first, &first)) return false;
      if (FCount == 0) FCount = first.sh_size;
      if (namesIndex == SHN_XINDEX) namesIndex = first.sh_link;
    }
    if (FOffset > FSource.Size() || FCount > (FSource.Size() - FOffset) / FEntrySize) return false;
    return Section(namesIndex, FNames) && FNames.sh_type != SHT_NOBITS &&
           FNames.sh_offset <= FSource.Size() && FNames.sh_size <= FSource.Size() - FNames.sh_offset;
  }

  bool Find(const char* name, Elf64_Shdr& found) const {
    for (std::uint64_t i = 0; i < FCount; ++i)
      if (Section(i, found) && HasName(found, name)) return true;
    return false;
  }

  bool FindType(std::uint32_t type, Elf64_Shdr& found) const {
    for (std::uint64_t i = 0; i < FCount; ++i)
      if (Section(i, found) && found.sh_type == type) return true;
    return false;
  }

  bool Section(std::uint64_t index, Elf64_Shdr& out) const {
    return index < FCount && FSource.Read(FOffset + index * FEntrySize, sizeof out, &out);
  }

private:
  bool HasName(const Elf64_Shdr& section, const char* name) const {
    const std::uint64_t wanted = std::strlen(name) + 1; // with its NUL
    if (section.sh_name >= FNames.sh_size || wanted > FNames.sh_size - section.sh_name) return false;
    std::string actual(wanted, '\0');
    return FSource.Read(FNames.sh_offset + section.sh_name, wanted, actual.data()) &&
           std::memcmp(actual.data(), name, wanted) == 0;
  }

  const TByteSource& FSource;
  std::uint64_t FOffset = 0;
  std::uint64_t FEntrySize = 0;
  std::uint64_t FCount = 0;
  Elf64_Shdr FNames{};
};

bool ReadVersionBlock(const TByteSource& source, std::string& block) {
  TSectionTable sections(source);
  Elf64_Shdr section;
  if (!sections.Open() || !sections.Find(FileVersionSection, section)) return false;
  if (section.sh_type == SHT_NOBITS || section.sh_size > MaxBlockSize) return false;
  block.assign(section.sh_size, '\0');
  return source.Read(section.sh_offset, section.sh_size, block.data());
}

bool ParseEntries(std::string_view block, std::vector<std::pair<std::string, std::string>>& entries) {
  while (!block.empty() && block.front() != '\0') {
    const std::size_t end = block.find('\0');
    if (end == std::string_view::npos) return false; // the last entry lacks its NUL
    std::string_view entry = block.substr(0, end);
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) return false;
    entries.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    block.remove_prefix(end + 1);
  }
  return true;
}

// Reads the block's entries; on any failure leaves `entries` empty.
bool ReadEntries(const TByteSource& source, std::vector<std::pair<std::string, std::string>>& entries) {
  entries.clear();
  std::string block;
  if (ReadVersionBlock(source, block) && ParseEntries(block, entries)) return true;
  entries.clear();
  return false;
}

// The text at an offset of a string table, up to its NUL; false when it runs
// past the table or past a name's sensible length.
bool ReadString(const TByteSource& source, const Elf64_Shdr& table, std::uint64_t offset, std::string& out) {
  constexpr std::uint64_t MaxName = 4096;
  if (table.sh_type == SHT_NOBITS || offset >= table.sh_size) return false;
  const std::uint64_t count = std::min(table.sh_size - offset, MaxName);
  std::string text(count, '\0');
  if (!source.Read(table.sh_offset + offset, count, text.data())) return false;
  const std::size_t end = text.find('\0');
  if (end == std::string::npos) return false;
  out = text.substr(0, end);
  return true;
}

std::vector<std::string> ReadNeeded(const TByteSource& source) {
  TSectionTable sections(source);
  Elf64_Shdr dynamic;
  Elf64_Shdr strings;
  if (!sections.Open() || !sections.FindType(SHT_DYNAMIC, dynamic) || dynamic.sh_type == SHT_NOBITS ||
      !sections.Section(dynamic.sh_link, strings))
    return {};
  std::vector<std::string> needed;
  for (std::uint64_t offset = 0; offset + sizeof(Elf64_Dyn) <= dynamic.sh_size; offset += sizeof(Elf64_Dyn)) {
    Elf64_Dyn entry;
    if (!source.Read(dynamic.sh_offset + offset, sizeof entry, &entry) || entry.d_tag == DT_NULL) break;
    std::string name;
    if (entry.d_tag == DT_NEEDED && ReadString(source, strings, entry.d_un.d_val, name))
      needed.push_back(std::move(name));
  }
  return needed;
}

// Runs the reader over a regular file; false when the file cannot be opened
// or is not a regular file.
template <typename Reader> bool ReadFile(const std::string& fileName, Reader reader) {
  // Non-blocking, so that a FIFO given by mistake cannot hang the open.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat status;
  const bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                  reader(TFileSource(fd, static_cast<std::uint64_t>(status.st_size)));
  ::close(fd);
  return ok;
}

} // namespace

bool TFileVersionInfo::LoadFromFile(const std::string& fileName) {
  FEntries.clear();
  return ReadFile(fileName, [this](const TByteSource& source) { return ReadEntries(source, FEntries); });
}

bool TFileVersionInfo::LoadFromImage(const void* image, std::size_t size) {
  return ReadEntries(TImageSource(image, size), FEntries);
}

std::optional<std::string> TFileVersionInfo::QueryValue(std::string_view queryPath) const {
  for (const auto& [path, value] : FEntries)
    if (SameText(path, queryPath)) return value;
  return std::nullopt;
}

std::optional<std::uint32_t> TFileVersionInfo::Translation() const {
  std::optional<std::string> text = QueryValue("\\VarFileInfo\\Translation");
  if (!text || text->size() != 8) return std::nullopt;
  std::uint32_t word = 0;
  const char* end = text->data() + text->size();
  auto [stop, error] = std::from_chars(text->data(), end, word, 16);
  if (error != std::errc() || stop != end) return std::nullopt;
  return word;
}

std::vector<std::string> NeededLibraries(const std::string& fileName) {
  std::vector<std::string> needed;
  ReadFile(fileName, [&needed](const TByteSource& source) {
    needed = ReadNeeded(source);
    return true;
  });
  return needed;
}
