// The network logon routines: hexadecimal conversion, the password verifier and
// DES, checked against OpenSSL's own cipher block chaining where a value is not
// written out.

#include "dataaccess/oracle/OraCrypt.h"

#include "framework/base/Exceptions.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

TBytes Bytes(std::string_view text) {
  return TBytes(text.begin(), text.end());
}

// OpenSSL's DES-CBC from a zero vector without padding, as 3DES with the key
// taken three times: a reference that shares nothing with the code under test
// but libcrypto's default provider.
TBytes ReferenceCbc(const TBytes& Key, const TBytes& Data) {
  TBytes key;
  for (int i = 0; i < 3; ++i)
    key.insert(key.end(), Key.begin(), Key.end());
  const unsigned char zeroVector[8] = {};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  TBytes out(Data.size() + 8);
  int length = 0;
  int last = 0;
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_cbc(), nullptr, key.data(), zeroVector) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
      EVP_EncryptUpdate(ctx.get(), out.data(), &length, Data.data(), static_cast<int>(Data.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + length, &last) != 1)
    throw std::runtime_error("reference CBC failed");
  out.resize(static_cast<std::size_t>(length + last));
  return out;
}

TBytes ReferenceMac(const TBytes& Key, const TBytes& Data) {
  const TBytes chained = ReferenceCbc(Key, Data);
  return TBytes(chained.end() - 8, chained.end());
}

const TBytes KnownKey = HexToBytes("0123456789ABCDEF");

TEST(OraCryptHexTest, DigitsAndValues) {
  EXPECT_EQ(HexDigit(0), '0');
  EXPECT_EQ(HexDigit(10), 'A');
  EXPECT_EQ(HexDigit(0x3F), 'F'); // only the low 4 bits count

  struct TCase {
    char Digit;
    int Value;
  };
  const TCase digits[] = {{'0', 0}, {'9', 9}, {'A', 10}, {'F', 15}, {'a', 10}, {'f', 15}};
  for (const TCase& c : digits)
    EXPECT_EQ(HexValue(c.Digit), c.Value) << c.Digit;
  for (char other : {'G', 'g', ' ', '\xE9'})
    EXPECT_EQ(HexValue(other), static_cast<std::uint8_t>(other)) << other;
}

TEST(OraCryptHexTest, TextToBytesAndBack) {
  struct TCase {
    std::string Hex;
    TBytes Bytes;
  };
  const TCase cases[] = {
      {"", {}},
      {"0aFF", {10, 255}},
      {"0aF", {10}}, // a trailing odd digit is ignored
      {"00FF7f", {0, 255, 127}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(HexToBytes(c.Hex), c.Bytes) << c.Hex;

  EXPECT_EQ(BytesToHex({}), "");
  EXPECT_EQ(BytesToHex({0x00, 0x0A, 0xFF, 0x5C}), "000AFF5C");
}

// The verifier's buffer is written out here byte for byte, so a fault in its
// length, its padding or the folding of letters shows against the reference.
TEST(OraCryptVerifierTest, MatchesTheTwoMacsOfItsBuffer) {
  struct TCase {
    std::string User, Password;
    std::string Buffer; // in hexadecimal
  };
  const TCase cases[] = {
      {"abc", "xyz", "00410042004300580059005A00000000"},       // 12 bytes padded to 16
      {"ABC", "XYZ", "00410042004300580059005A00000000"},       // the same as in lower case
      {"ab", "cd", "0041004200430044"},                         // a whole block: no padding
      {"Jo\xE9", "p\xE1z", "004A004F00E9005000E1005A00000000"}, // Latin-1 accents kept
      {"u_1", "@[`{", "0055005F00310040005B0060007B0000"},      // next to the letters: kept
  };
  const TBytes fixedKey = HexToBytes("5A17C3E80B94D26F");
  for (const TCase& c : cases) {
    const TBytes buffer = HexToBytes(c.Buffer);
    const TBytes expected = ReferenceMac(ReferenceMac(fixedKey, buffer), buffer);
    EXPECT_EQ(BytesToHex(PasswordVerifier(c.User, c.Password)), BytesToHex(expected)) << c.User;
  }
}

TEST(OraCryptVerifierTest, EmptyUserAndPasswordGiveTheZeroChain) {
  EXPECT_EQ(PasswordVerifier("", ""), TBytes(8, 0));
}

TEST(OraCryptDesTest, KnownBlockThroughTheRoutines) {
  EXPECT_EQ(BytesToHex(EncryptCBC(KnownKey, Bytes("Now is t"))), "3FA40E8A984D4815");
  EXPECT_EQ(DecryptHex(KnownKey, "3FA40E8A984D4815"), Bytes("Now is t"));
  // Only the first block is decrypted, and the digits may be lower case.
  EXPECT_EQ(DecryptHex(KnownKey, "3fa40e8a984d4815"
                                 "0011223344556677"),
            Bytes("Now is t"));
}

TEST(OraCryptDesTest, DecryptHexUndoesOneBlock) {
  const TBytes key = HexToBytes("133457799BBCDFF1");
  const TBytes plain = HexToBytes("0123456789ABCDEF");
  EXPECT_EQ(DecryptHex(key, BytesToHex(ReferenceCbc(key, plain))), plain);
}

TEST(OraCryptDesTest, EncryptCbcChainsWholeBlocksAndLeavesOutAPartialOne) {
  const TBytes key = HexToBytes("0E329232EA6D0D73");
  const TBytes data = Bytes("three whole blocks, then 5 bytes");
  ASSERT_EQ(data.size(), 32u);
  struct TCase {
    std::size_t Length, Encrypted;
  };
  const TCase cases[] = {{0, 0}, {5, 0}, {8, 8}, {24, 24}, {29, 24}};
  for (const TCase& c : cases) {
    const TBytes part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.Length));
    const TBytes whole(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.Encrypted));
    EXPECT_EQ(EncryptCBC(key, part), c.Encrypted ? ReferenceCbc(key, whole) : TBytes()) << c.Length;
  }
}

// A key of the wrong size, or a text too short for one block, once had DES
// read past the end of its bytes.
TEST(OraCryptDesTest, ShortKeysAndShortTextsAreRefused) {
  for (std::size_t size : {0, 7, 9, 16}) {
    const TBytes key(size, 0x11);
    EXPECT_THROW(EncryptCBC(key, Bytes("Now is t")), Exception) << size;
    EXPECT_THROW(DecryptHex(key, "3FA40E8A984D4815"), Exception) << size;
  }
  for (const char* text : {"", "3FA40E8A984D48", "3FA40E8A984D481"})
    EXPECT_THROW(DecryptHex(KnownKey, text), Exception) << text;
}

TEST(OraCryptProviderTest, LegacyProviderGivesDes) {
  const TDesCipher des("legacy", "no-such-provider");
  EXPECT_FALSE(des.IsFallback());
}

TEST(OraCryptProviderTest, FallbackIsTripleDesWithEqualKeys) {
  ERR_clear_error();
  const TDesCipher fallback("no-such-provider");
  EXPECT_TRUE(fallback.IsFallback());
  // The provider that did not load leaves nothing on the thread's error queue.
  EXPECT_EQ(ERR_peek_error(), 0u);

  EXPECT_EQ(BytesToHex(EncryptCBC(KnownKey, Bytes("Now is t"), fallback)), "3FA40E8A984D4815");
  EXPECT_EQ(DecryptHex(KnownKey, "3FA40E8A984D4815", fallback), Bytes("Now is t"));
  EXPECT_EQ(PasswordVerifier("scott", "tiger", fallback), PasswordVerifier("scott", "tiger"));
}

TEST(OraCryptProviderTest, NeitherProviderMeansNoDes) {
  ERR_clear_error();
  try {
    const TDesCipher des("no-such-provider", "no-other-provider");
    FAIL() << "a cipher without a provider";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("DES is not available"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

} // namespace
