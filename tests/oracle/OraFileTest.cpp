// TOraFile against the emulator: BFILE values that exist or not, their
// names, their contents read into blob pieces, and the file locators they own
// or borrow.

#include "tests/oracle/OCISessionFixture.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using TFileHolder = TReleased<TOraFile>;

class OraFileTest : public OCISessionTest {
protected:
  void SetUp() override {
    OCISessionTest::SetUp();
    FConnection = &Connected();
    FFiles = FFolder / "files";
    std::filesystem::create_directories(FFiles / "sub");
    std::ofstream(FFiles / "a.txt") << "first file";
    std::ofstream(FFiles / "sub" / "b.txt") << "below";
    std::ofstream(FFolder / "secret.txt") << "outside";
    std::filesystem::create_symlink(FFolder / "secret.txt", FFiles / "outside.lnk");
    Exec(*FConnection, "CREATE DIRECTORY DOCS AS '" + FFiles.string() + "'");
    Exec(*FConnection, "CREATE TABLE FILES (F BFILE)");
  }

  // The BFILE of BFILENAME('directory', 'name'), fetched into the file's
  // locator and left to be read late.
  void Fetch(TOraFile& file, const std::string& directory, const std::string& name) {
    Exec(*FConnection, "DELETE FROM FILES");
    Exec(*FConnection, "INSERT INTO FILES VALUES (BFILENAME('" + directory + "', '" + name + "'))");
    FetchLob(*FConnection, "SELECT F FROM FILES", file, SQLT_BFILEE);
  }

  static std::vector<std::uint32_t> PieceSizes(TOraFile& file) {
    std::vector<std::uint32_t> sizes;
    for (TPieceHeader* piece = file.GetFirstPiece(); piece != nullptr; piece = piece->Next)
      sizes.push_back(piece->Used);
    return sizes;
  }

  bool IsOpen(TOraFile& file) {
    boolean open = 0;
    FConnection->Check(OCIEntryPoints.OCILobFileIsOpen(FConnection->GetSvcCtx(), hOCIError(),
                                                       file.GetOCILobLocator(), &open));
    return open != 0;
  }

  TOCIConnection* FConnection = nullptr;
  std::filesystem::path FFiles;
};

TEST_F(OraFileTest, MissingFilesDoNotExistAndReadAsNothing) {
  struct TCase {
    const char* Directory;
    const char* Name;
    bool Exists;
  } cases[] = {
      {"DOCS", "a.txt", true},          {"DOCS", "", false},
      {"NOSUCH", "a.txt", false},       {"DOCS", "none.txt", false},
      {"DOCS", "../secret.txt", false}, {"DOCS", "sub/b.txt", false},
      {"DOCS", "outside.lnk", false},
  };
  for (const TCase& c : cases) {
    TFileHolder file(FConnection->GetSvcCtx());
    Fetch(*file, c.Directory, c.Name);
    EXPECT_EQ(file->Exists(), c.Exists) << c.Directory << " " << c.Name;
    // Before the read the size is the server's length, which a missing file
    // has none of.
    EXPECT_EQ(file->GetSize(), c.Exists ? 10u : 0u) << c.Directory << " " << c.Name;
    EXPECT_TRUE(file->NeedRead());
    file->CheckValue();
    EXPECT_EQ(PieceSizes(*file), c.Exists ? std::vector<std::uint32_t>{10} : std::vector<std::uint32_t>{})
        << c.Directory << " " << c.Name;
  }
  // A locator that names no file neither exists nor has names.
  TFileHolder file(FConnection->GetSvcCtx());
  Exec(*FConnection, "UPDATE FILES SET F = NULL");
  FetchLob(*FConnection, "SELECT F FROM FILES", *file, SQLT_BFILEE);
  EXPECT_FALSE(file->Exists());
  EXPECT_EQ(file->FileDir(), "");
  EXPECT_EQ(file->FileName(), "");
  EXPECT_EQ(file->GetSize(), 0u);
  file->CheckValue();
  EXPECT_EQ(file->GetFirstPiece(), nullptr);
}

TEST_F(OraFileTest, NamesComeBackWholeOrRaise) {
  const std::string sixty(60, 'n');
  std::ofstream(FFiles / sixty) << "sixty";
  const std::string directory(30, 'D');
  Exec(*FConnection, "CREATE DIRECTORY " + directory + " AS '" + FFiles.string() + "'");

  TFileHolder file(FConnection->GetSvcCtx());
  Fetch(*file, directory, sixty);
  EXPECT_EQ(file->FileDir(), directory);
  EXPECT_EQ(file->FileName(), sixty);
  EXPECT_TRUE(file->Exists());
  EXPECT_EQ(file->AsString(), "sixty");

  // A name longer than the layer's buffer is the client's error, not a cut.
  Fetch(*file, "DOCS", std::string(256, 'n'));
  EXPECT_EQ(file->FileDir(), "DOCS");
  EXPECT_EQ(ErrorNumberOf([&] { file->FileName(); }), 22298) << "a 256-byte name came back";
  EXPECT_EQ(ErrorNumberOf([&] { Exec(*FConnection, "CREATE DIRECTORY " + directory + "X AS '/tmp'"); }), 972)
      << "a 31-byte directory name was taken";
}

TEST_F(OraFileTest, CheckValueReadsPiecesAndClosesTheFile) {
  std::string data(200000, '\0');
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>(i * 11 % 256);
  std::ofstream(FFiles / "large.bin", std::ios::binary) << data;

  TFileHolder file(FConnection->GetSvcCtx());
  Fetch(*file, "DOCS", "large.bin");
  EXPECT_EQ(file->AsString(), data);
  EXPECT_EQ(PieceSizes(*file), (std::vector<std::uint32_t>{65514, 65514, 65514, 3458}));
  EXPECT_FALSE(file->NeedRead());
  EXPECT_FALSE(IsOpen(*file));

  // A file the server cannot tell the length of fails the read after the
  // open; the file is closed all the same.
  std::filesystem::resize_file(FFiles / "large.bin", 0x100000001ULL);
  Fetch(*file, "DOCS", "large.bin");
  EXPECT_THROW(file->CheckValue(), EOraError);
  EXPECT_TRUE(file->NeedRead());
  EXPECT_FALSE(IsOpen(*file));
}

TEST_F(OraFileTest, DestroyingFreesOnlyAnOwnLocatorAsAFileLocator) {
  auto& oci = OCIEntryPoints;
  OCILobLocator* owned = nullptr;
  {
    TFileHolder file(FConnection->GetSvcCtx());
    Fetch(*file, "DOCS", "a.txt");
    owned = file->GetOCILobLocator();
    EXPECT_TRUE(file->OwnsLocator());
  }
  // Gone: freeing it again is refused.
  EXPECT_EQ(oci.OCIDescriptorFree(owned, OCI_DTYPE_FILE), OCI_INVALID_HANDLE);

  void* borrowed = nullptr;
  ASSERT_EQ(oci.OCIDescriptorAlloc(hOCIEnv, &borrowed, OCI_DTYPE_FILE, 0, nullptr), OCI_SUCCESS);
  {
    TFileHolder file(FConnection->GetSvcCtx());
    file->SetOCILobLocator(static_cast<OCILobLocator*>(borrowed));
    EXPECT_FALSE(file->OwnsLocator());
    EXPECT_FALSE(file->Exists());
  }
  // Still the owner's to free.
  EXPECT_EQ(oci.OCIDescriptorFree(borrowed, OCI_DTYPE_FILE), OCI_SUCCESS);
}

} // namespace
