/*
 * Tests that TFileVersionInfo reads a version block out of ELF shared libraries, using built
 * libraries, truncated or unreadable files, hand-built images with one header field altered, and
 * block texts of different shapes. The helpers build a minimal little-endian 64-bit ELF image
 * whose section named ".fileversion" holds the block, and let a test rewrite the file header or
 * one section header in place. Each test loads bytes through LoadFromFile or LoadFromImage, then
 * checks the load result, Translation and QueryValue. Loops reuse one TFileVersionInfo, so each
 * load's result must not depend on what an earlier load left.
 */
#include "framework/win/FileVersion.h"
#include "framework/base/SysUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <vector>

using namespace std::string_literals;

namespace {

using TImage = std::vector<unsigned char>;

// A file that cannot be opened leaves the stream failed, so the iterator starts at its end and the
// image comes back empty.
TImage ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return TImage(std::istreambuf_iterator<char>(in), {});
}

// The text form the platform's callers build from a translation word: its
// hexadecimal digits with the two halves swapped.
std::string TextForm(std::uint32_t word) {
  // Example: 0x04B00409 gives "04B00409", and swapping the four-digit halves gives "040904B0", the
  // key used in the StringFileInfo paths below.
  const std::string hex = IntToHex(word, 8);
  return hex.substr(4) + hex.substr(0, 4);
}

// A minimal ELF image: header, section names, version block, then the section
// headers (null section, names, version block).
constexpr char Names[] = "\0.shstrtab\0.fileversion";
// The name table holds ".shstrtab" at offset 1 and ".fileversion" at offset 11, 24 bytes in all
// with the final NUL, and sits straight after the 64-byte file header.
constexpr std::size_t NamesOffset = sizeof(Elf64_Ehdr);
// 64 + 24 = 88: the block follows the name table with no padding.
constexpr std::size_t BlockOffset = NamesOffset + sizeof Names;

TImage BuildImage(const std::string& block) {
  // The section header table follows the block unaligned and has three entries: null, names,
  // block.
  const std::size_t tableOffset = BlockOffset + block.size();
  // Zero-filled, so section 0 stays the all-zero null section and every header field not set below
  // is zero.
  TImage image(tableOffset + 3 * sizeof(Elf64_Shdr), 0);
  Elf64_Ehdr header{};
  std::memcpy(header.e_ident, ELFMAG, SELFMAG);
  header.e_ident[EI_CLASS] = ELFCLASS64;
  header.e_ident[EI_DATA] = ELFDATA2LSB;
  header.e_ident[EI_VERSION] = EV_CURRENT;
  header.e_type = ET_DYN;
  header.e_ehsize = sizeof header;
  header.e_shoff = tableOffset;
  header.e_shentsize = sizeof(Elf64_Shdr);
  header.e_shnum = 3;
  header.e_shstrndx = 1;
  std::memcpy(image.data(), &header, sizeof header);
  std::memcpy(image.data() + NamesOffset, Names, sizeof Names);
  std::memcpy(image.data() + BlockOffset, block.data(), block.size());
  Elf64_Shdr sections[3]{};
  // sh_name 1 points at ".shstrtab"; the fields run name, type, flags, addr, offset, size, link,
  // info, addralign, entsize.
  sections[1] = Elf64_Shdr{1, SHT_STRTAB, 0, 0, NamesOffset, sizeof Names, 0, 0, 1, 0};
  // sh_name 11 points at ".fileversion"; the block's extent comes only from sh_offset and sh_size.
  sections[2] = Elf64_Shdr{11, SHT_PROGBITS, SHF_ALLOC, 0, BlockOffset, block.size(), 0, 0, 1, 0};
  std::memcpy(image.data() + tableOffset, sections, sizeof sections);
  return image;
}

// The image must hold at least a whole file header.
Elf64_Ehdr Header(const TImage& image) {
  Elf64_Ehdr header;
  std::memcpy(&header, image.data(), sizeof header);
  return header;
}

void ChangeHeader(TImage& image, const std::function<void(Elf64_Ehdr&)>& change) {
  Elf64_Ehdr header = Header(image);
  change(header);
  std::memcpy(image.data(), &header, sizeof header);
}

void ChangeSection(TImage& image, int index, const std::function<void(Elf64_Shdr&)>& change) {
  // Uses the current e_shoff, so a header change made first moves where this writes; each entry is
  // sizeof(Elf64_Shdr) bytes.
  unsigned char* at = image.data() + Header(image).e_shoff + index * sizeof(Elf64_Shdr);
  Elf64_Shdr section;
  std::memcpy(&section, at, sizeof section);
  change(section);
  std::memcpy(at, &section, sizeof section);
}

// Entries are NUL-terminated "path=value" texts and an empty entry ends the list; the s suffix
// keeps the embedded NULs, which a plain literal would lose at the first one.
const std::string GoodBlock = "\\VarFileInfo\\Translation=04B00409\0"
                              "\\StringFileInfo\\040904B0\\FileVersion=8.1.7.0.0\0\0\0"s;

} // namespace

TEST(FileVersion, ReadsTheBlockWrittenByTheBuild) {
  TFileVersionInfo info;
  ASSERT_TRUE(info.LoadFromFile(VERSIONED_LIB));
  ASSERT_TRUE(info.Translation().has_value());
  EXPECT_EQ(*info.Translation(), 0x04B00409u);
  EXPECT_EQ(TextForm(*info.Translation()), "040904B0");
  EXPECT_EQ(info.QueryValue("\\StringFileInfo\\040904B0\\FileVersion"), "8.1.7.0.0");
  // Path lookup ignores letter case.
  EXPECT_EQ(info.QueryValue("\\stringfileinfo\\040904b0\\fileversion"), "8.1.7.0.0");
  EXPECT_FALSE(info.QueryValue("\\StringFileInfo\\040904B0\\ProductName").has_value());

  // A second load must replace everything from the first, which the last check below confirms.
  ASSERT_TRUE(info.LoadFromFile(VERSIONED_LIB_PT));
  ASSERT_TRUE(info.Translation().has_value());
  EXPECT_EQ(*info.Translation(), 0x04E40416u);
  // The value comes back byte for byte, with its quotes, backslash and non-ASCII letters.
  EXPECT_EQ(info.QueryValue("\\StringFileInfo\\" + TextForm(*info.Translation()) + "\\FileVersion"),
            "2.0 \"versão\" \\ beta");
  EXPECT_FALSE(info.QueryValue("\\StringFileInfo\\040904B0\\FileVersion").has_value()) << "earlier load kept";
}

TEST(FileVersion, FilesWithoutAReadableBlockGiveNoVersion) {
  // The list mixes a path that does not exist, a directory, an empty file, plain text and two cut
  // copies of a real library.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "qv-fileversion-test";
  std::filesystem::create_directories(folder);
  const TImage library = ReadFile(VERSIONED_LIB);
  auto write = [&](const char* name, const TImage& bytes) {
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return (folder / name).string();
  };
  const std::string files[] = {
      (folder / "missing.so").string(),
      folder.string(),
      write("empty.so", {}),
      write("text.so", TImage{'h', 'e', 'l', 'l', 'o'}),
      write("header-only.so", TImage(library.begin(), library.begin() + sizeof(Elf64_Ehdr))),
      write("half.so", TImage(library.begin(), library.begin() + library.size() / 2)),
  };
  TFileVersionInfo info;
  for (const std::string& file : files) {
    // Each load must fail and leave no value to query.
    EXPECT_FALSE(info.LoadFromFile(file)) << file;
    EXPECT_FALSE(info.QueryValue("\\StringFileInfo\\040904B0\\FileVersion").has_value());
  }
  std::filesystem::remove_all(folder);
}

TEST(FileVersion, EveryTruncationOfALibraryIsSafe) {
  const TImage library = ReadFile(VERSIONED_LIB);
  ASSERT_GT(library.size(), sizeof(Elf64_Ehdr));
  TFileVersionInfo info;
  // Tries every prefix from 0 bytes to one short of the whole; a prefix may load, but then it must
  // give the full value, never a cut one.
  for (std::size_t size = 0; size < library.size(); ++size) {
    if (!info.LoadFromImage(library.data(), size)) continue;
    // Only a prefix holding the whole block and every header before it reads.
    ASSERT_EQ(info.QueryValue("\\StringFileInfo\\040904B0\\FileVersion"), "8.1.7.0.0") << size;
  }
  // The whole library must load, or the loop above would prove nothing.
  EXPECT_TRUE(info.LoadFromImage(library.data(), library.size()));
}

TEST(FileVersion, HostileHeadersGiveNoVersion) {
  using TChange = std::function<void(TImage&)>;
  auto header = [](std::function<void(Elf64_Ehdr&)> change) {
    return TChange([change](TImage& image) { ChangeHeader(image, change); });
  };
  auto section = [](int index, std::function<void(Elf64_Shdr&)> change) {
    return TChange([index, change](TImage& image) { ChangeSection(image, index, change); });
  };
  // Each case alters one field of the good image; offsets near 2^64 make offset plus size wrap
  // around.
  const struct {
    const char* name;
    TChange change;
  } cases[] = {
      {"bad magic", header([](Elf64_Ehdr& h) { h.e_ident[1] = 'X'; })},
      {"32-bit file", header([](Elf64_Ehdr& h) { h.e_ident[EI_CLASS] = ELFCLASS32; })},
      {"other byte order", header([](Elf64_Ehdr& h) { h.e_ident[EI_DATA] = ELFDATA2MSB; })},
      {"no section table", header([](Elf64_Ehdr& h) { h.e_shoff = 0; })},
      {"section table past the end", header([](Elf64_Ehdr& h) { h.e_shoff = 1u << 20; })},
      {"section table offset overflows", header([](Elf64_Ehdr& h) { h.e_shoff = ~0ull - 8; })},
      {"short section headers", header([](Elf64_Ehdr& h) { h.e_shentsize = 32; })},
      {"too many sections", header([](Elf64_Ehdr& h) { h.e_shnum = 4; })},
      {"name table index out of range", header([](Elf64_Ehdr& h) { h.e_shstrndx = 3; })},
      {"name table without bytes", section(1, [](Elf64_Shdr& s) { s.sh_type = SHT_NOBITS; })},
      {"name table past the end", section(1, [](Elf64_Shdr& s) { s.sh_size = 1u << 20; })},
      {"name table offset overflows", section(1, [](Elf64_Shdr& s) { s.sh_offset = ~0ull; })},
      {"name cut by its table's end", section(1, [](Elf64_Shdr& s) { s.sh_size -= 1; })},
      {"name offset past its table", section(2, [](Elf64_Shdr& s) { s.sh_name = 500; })},
      {"another name", section(2, [](Elf64_Shdr& s) { s.sh_name = 12; })},
      {"block without bytes", section(2, [](Elf64_Shdr& s) { s.sh_type = SHT_NOBITS; })},
      {"block past the end", section(2, [](Elf64_Shdr& s) { s.sh_size += 1u << 20; })},
      {"block offset overflows", section(2, [](Elf64_Shdr& s) { s.sh_offset = ~0ull - 4; })},
      {"block larger than any version block", section(2, [](Elf64_Shdr& s) { s.sh_size = 1ull << 40; })},
  };
  TFileVersionInfo info;
  TImage good = BuildImage(GoodBlock);
  // The unaltered image must load first, so each failure below comes from its own change.
  ASSERT_TRUE(info.LoadFromImage(good.data(), good.size()));
  EXPECT_EQ(info.QueryValue("\\StringFileInfo\\040904B0\\FileVersion"), "8.1.7.0.0");
  for (const auto& c : cases) {
    // A fresh copy per case keeps the changes from piling up.
    TImage image = good;
    c.change(image);
    EXPECT_FALSE(info.LoadFromImage(image.data(), image.size())) << c.name;
  }
}

// With e_shnum 0 the section count is taken from section 0's sh_size, and with e_shstrndx
// SHN_XINDEX the name table index comes from its sh_link; 3 and 1 match the real layout, so the
// image must load.
TEST(FileVersion, ManySectionsUseTheExtendedCounts) {
  TImage image = BuildImage(GoodBlock);
  ChangeHeader(image, [](Elf64_Ehdr& h) {
    h.e_shnum = 0;
    h.e_shstrndx = SHN_XINDEX;
  });
  ChangeSection(image, 0, [](Elf64_Shdr& s) {
    s.sh_size = 3;
    s.sh_link = 1;
  });
  TFileVersionInfo info;
  EXPECT_TRUE(info.LoadFromImage(image.data(), image.size()));
}

// A translation is kept only for exactly eight hex digits; a block is unreadable when its last
// entry lacks a NUL or an entry lacks '='.
TEST(FileVersion, BlockContents) {
  const struct {
    std::string block;
    bool readable;
    const char* translation; // empty: none
  } cases[] = {
      {GoodBlock, true, "040904B0"},
      {"\\StringFileInfo\\040904B0\\FileVersion=1\0"s, true, ""},
      {"\\VarFileInfo\\Translation=04B0040\0"s, true, ""},
      {"\\VarFileInfo\\Translation=04B0040G\0"s, true, ""},
      {""s, true, ""},
      {"a=b\0\0ignored after the end"s, true, ""},
      {"\\VarFileInfo\\Translation=04B00409"s, false, ""}, // last entry lacks its NUL
      {"no equals sign\0"s, false, ""},
  };
  TFileVersionInfo info;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    TImage image = BuildImage(c.block);
    ASSERT_EQ(info.LoadFromImage(image.data(), image.size()), c.readable);
    const std::optional<std::uint32_t> word = info.Translation();
    // An empty string stands for no translation word.
    EXPECT_EQ(word ? TextForm(*word) : "", c.translation);
  }
  TImage image = BuildImage("k=v=w\0"s);
  ASSERT_TRUE(info.LoadFromImage(image.data(), image.size()));
  // "K" finds the entry "k", and only the first '=' splits, so the value keeps the second.
  EXPECT_EQ(info.QueryValue("K"), "v=w") << "the first '=' ends the path";
}
