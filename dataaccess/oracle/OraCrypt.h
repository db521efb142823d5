#pragma once
// The routines the direct network client needs while it logs on: hexadecimal
// conversion of byte strings, the 8-byte password verifier of a user name and a
// password, and DES encryption and decryption of the values exchanged.
//
// DES itself comes from OpenSSL 3, which keeps single DES only in its legacy
// provider. That provider is loaded into a library context of our own, so the
// process's default context (used by the MD5 of the program's passwords and by
// anything else in the process) is left as it was. A machine without the legacy
// provider still has 3DES in the default provider, and 3DES with its three keys
// equal is single DES, block for block. Whichever is taken must first encrypt
// one known block correctly.
//
// The routines take the cipher as their last argument, the process's own by
// default; a test passes one taken from other providers.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using TBytes = std::vector<std::uint8_t>;

// The key under which the verifier's first MAC is taken. The server computes the
// verifier too, with this same key: it is part of the logon exchange, not a
// secret of this program.
constexpr std::array<std::uint8_t, 8> VerifierKey = {0x5A, 0x17, 0xC3, 0xE8, 0x0B, 0x94, 0xD2, 0x6F};

// The DES block operation (one 8-byte block, electronic code book). Loading
// happens in the constructor; afterwards the object is only read, so one
// instance serves every thread.
class TDesCipher {
public:
  static constexpr std::size_t BlockSize = 8;
  using TBlock = std::array<std::uint8_t, BlockSize>;

  // DES from the provider named LegacyProvider, in a library context of our
  // own; when that provider does not load or its DES fails the known-answer
  // test, 3DES with K1 = K2 = K3 from the provider named FallbackProvider, in
  // another such context, checked by the same test. Throws when neither passes.
  explicit TDesCipher(std::string_view LegacyProvider = "legacy",
                      std::string_view FallbackProvider = "default");
  ~TDesCipher();
  TDesCipher(const TDesCipher&) = delete;
  TDesCipher& operator=(const TDesCipher&) = delete;

  // The process's cipher, loaded on first use.
  static const TDesCipher& Default();

  // True when DES is the 3DES fallback.
  bool IsFallback() const { return FFallback; }

  TBlock Encrypt(const TBlock& Key, const TBlock& Block) const;
  TBlock Decrypt(const TBlock& Key, const TBlock& Block) const;

private:
  struct TProvided;
  std::unique_ptr<TProvided> FProvided;
  bool FFallback = false;
};

// The upper-case hexadecimal digit of the low 4 bits of N.
char HexDigit(int N);
// 0-15 for a hexadecimal digit of either case; any other character is its own
// byte code.
std::uint8_t HexValue(char C);
// Two upper-case digits per byte, high nibble first.
std::string BytesToHex(const TBytes& Bytes);
// One byte per pair of digits; a trailing odd digit is ignored.
TBytes HexToBytes(std::string_view Hex);

// The verifier of a user name and a password, each byte of which is one
// character of a single-byte character set. Only a to z are folded to upper
// case.
TBytes PasswordVerifier(std::string_view User, std::string_view Password,
                        const TDesCipher& Des = TDesCipher::Default());
// The first 8-byte block of HexText's bytes decrypted under Key (8 bytes).
// Throws when Key is not 8 bytes or HexText gives less than one block.
TBytes DecryptHex(const TBytes& Key, std::string_view HexText, const TDesCipher& Des = TDesCipher::Default());
// Data's whole 8-byte blocks encrypted under Key (8 bytes) in cipher block
// chaining from a zero vector; a partial last block is left out. Throws when Key
// is not 8 bytes.
TBytes EncryptCBC(const TBytes& Key, const TBytes& Data, const TDesCipher& Des = TDesCipher::Default());
