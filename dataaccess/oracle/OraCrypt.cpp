#include "dataaccess/oracle/OraCrypt.h"

#include "framework/base/Exceptions.h"
#include "framework/base/SysUtils.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstring>

using TBlock = TDesCipher::TBlock;

namespace {

// The classic DES check: under key 0123456789ABCDEF the block "Now is t"
// encrypts to 3FA40E8A984D4815.
constexpr TBlock KnownKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
constexpr TBlock KnownPlain = {'N', 'o', 'w', ' ', 'i', 's', ' ', 't'};
constexpr TBlock KnownCipher = {0x3F, 0xA4, 0x0E, 0x8A, 0x98, 0x4D, 0x48, 0x15};

// Leaves this thread's libcrypto error queue as it was found: a provider that
// does not load queues errors that the next reader of the queue, perhaps the
// client library in the same process, would take for its own.
class TErrorMark {
public:
  TErrorMark() { ERR_set_mark(); }
  ~TErrorMark() { ERR_pop_to_mark(); }
  TErrorMark(const TErrorMark&) = delete;
  TErrorMark& operator=(const TErrorMark&) = delete;
};

} // namespace

// A library context with one provider loaded and the cipher fetched from it.
struct TDesCipher::TProvided {
  OSSL_LIB_CTX* Context = nullptr;
  OSSL_PROVIDER* Provider = nullptr;
  EVP_CIPHER* Cipher = nullptr;

  TProvided() = default;
  TProvided(const TProvided&) = delete;
  TProvided& operator=(const TProvided&) = delete;
  ~TProvided() {
    EVP_CIPHER_free(Cipher);
    if (Provider) OSSL_PROVIDER_unload(Provider);
    OSSL_LIB_CTX_free(Context);
  }

  // One block in electronic code book. 3DES takes the key three times, which
  // makes it single DES.
  bool Run(const TBlock& Key, const TBlock& In, TBlock& Out, bool Encrypt) const {
    const int keyLength = EVP_CIPHER_get_key_length(Cipher);
    if (keyLength <= 0 || keyLength % BlockSize != 0) return false;
    std::vector<unsigned char> key(static_cast<std::size_t>(keyLength));
    for (std::size_t at = 0; at < key.size(); at += BlockSize)
      std::copy(Key.begin(), Key.end(), key.begin() + at);
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    int outLength = 0;
    return ctx && EVP_CipherInit_ex2(ctx.get(), Cipher, key.data(), nullptr, Encrypt ? 1 : 0, nullptr) == 1 &&
           EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
           EVP_CipherUpdate(ctx.get(), Out.data(), &outLength, In.data(), BlockSize) == 1 &&
           outLength == static_cast<int>(BlockSize);
  }

  // Null when the provider does not load, lacks the algorithm or gets the
  // known block wrong.
  static std::unique_ptr<TProvided> Load(std::string_view ProviderName, const char* Algorithm) {
    auto provided = std::make_unique<TProvided>();
    provided->Context = OSSL_LIB_CTX_new();
    if (!provided->Context) return nullptr;
    provided->Provider = OSSL_PROVIDER_load(provided->Context, std::string(ProviderName).c_str());
    if (!provided->Provider) return nullptr;
    provided->Cipher = EVP_CIPHER_fetch(provided->Context, Algorithm, nullptr);
    if (!provided->Cipher) return nullptr;
    TBlock out{};
    if (!provided->Run(KnownKey, KnownPlain, out, true) || out != KnownCipher) return nullptr;
    return provided;
  }
};

TDesCipher::TDesCipher(std::string_view LegacyProvider, std::string_view FallbackProvider) {
  const TErrorMark mark;
  FProvided = TProvided::Load(LegacyProvider, "DES-ECB");
  if (FProvided) return;
  FProvided = TProvided::Load(FallbackProvider, "DES-EDE3-ECB");
  FFallback = true;
  if (!FProvided)
    throw Exception("DES is not available: neither DES of the OpenSSL provider \"" +
                    std::string(LegacyProvider) + "\" nor 3DES of the provider \"" +
                    std::string(FallbackProvider) + "\" loads and passes the known-answer test");
}

TDesCipher::~TDesCipher() = default;

const TDesCipher& TDesCipher::Default() {
  static const TDesCipher des;
  return des;
}

TBlock TDesCipher::Encrypt(const TBlock& Key, const TBlock& Block) const {
  const TErrorMark mark;
  TBlock out{};
  if (!FProvided->Run(Key, Block, out, true)) throw Exception("DES encryption failed");
  return out;
}

TBlock TDesCipher::Decrypt(const TBlock& Key, const TBlock& Block) const {
  const TErrorMark mark;
  TBlock out{};
  if (!FProvided->Run(Key, Block, out, false)) throw Exception("DES decryption failed");
  return out;
}

char HexDigit(int N) {
  return "0123456789ABCDEF"[N & 0x0F];
}

std::uint8_t HexValue(char C) {
  if (C >= '0' && C <= '9') return static_cast<std::uint8_t>(C - '0');
  if (C >= 'A' && C <= 'F') return static_cast<std::uint8_t>(C - 'A' + 10);
  if (C >= 'a' && C <= 'f') return static_cast<std::uint8_t>(C - 'a' + 10);
  return static_cast<std::uint8_t>(C);
}

std::string BytesToHex(const TBytes& Bytes) {
  std::string hex;
  hex.reserve(2 * Bytes.size());
  for (std::uint8_t byte : Bytes) {
    hex += HexDigit(byte >> 4);
    hex += HexDigit(byte);
  }
  return hex;
}

TBytes HexToBytes(std::string_view Hex) {
  TBytes bytes(Hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(HexValue(Hex[2 * i]) * 16 + HexValue(Hex[2 * i + 1]));
  return bytes;
}

namespace {

// A key shorter than a block would have DES read past its end.
TBlock KeyBlock(const TBytes& Key) {
  if (Key.size() != TDesCipher::BlockSize)
    throw Exception("A DES key must be 8 bytes, not " + std::to_string(Key.size()));
  TBlock key{};
  std::copy(Key.begin(), Key.end(), key.begin());
  return key;
}

TBlock BlockAt(const TBytes& Data, std::size_t Offset) {
  TBlock block{};
  std::memcpy(block.data(), Data.data() + Offset, block.size());
  return block;
}

TBytes Cbc(const TDesCipher& Des, const TBlock& Key, const TBytes& Data) {
  TBytes out;
  out.reserve(Data.size());
  TBlock chain{};
  for (std::size_t at = 0; at + TDesCipher::BlockSize <= Data.size(); at += TDesCipher::BlockSize) {
    const TBlock block = BlockAt(Data, at);
    for (std::size_t i = 0; i < chain.size(); ++i)
      chain[i] ^= block[i];
    chain = Des.Encrypt(Key, chain);
    out.insert(out.end(), chain.begin(), chain.end());
  }
  return out;
}

// The last block of the chain; the zero vector for data without a whole block.
TBlock CbcMac(const TDesCipher& Des, const TBlock& Key, const TBytes& Data) {
  const TBytes chained = Cbc(Des, Key, Data);
  TBlock mac{};
  if (!chained.empty()) mac = BlockAt(chained, chained.size() - mac.size());
  return mac;
}

// Each character as the two bytes 0 and the character, a to z upper-cased,
// the buffer zero-filled to whole blocks.
TBytes VerifierBuffer(std::string_view User, std::string_view Password) {
  const std::string text = UpperCase(std::string(User) + std::string(Password));
  const std::size_t blocks = (2 * text.size() + TDesCipher::BlockSize - 1) / TDesCipher::BlockSize;
  TBytes buffer(blocks * TDesCipher::BlockSize, 0);
  for (std::size_t i = 0; i < text.size(); ++i)
    buffer[2 * i + 1] = static_cast<std::uint8_t>(text[i]);
  return buffer;
}

} // namespace

TBytes PasswordVerifier(std::string_view User, std::string_view Password, const TDesCipher& Des) {
  const TBytes buffer = VerifierBuffer(User, Password);
  const TBlock verifier = CbcMac(Des, CbcMac(Des, VerifierKey, buffer), buffer);
  return TBytes(verifier.begin(), verifier.end());
}

TBytes DecryptHex(const TBytes& Key, std::string_view HexText, const TDesCipher& Des) {
  const TBlock key = KeyBlock(Key);
  const TBytes bytes = HexToBytes(HexText);
  if (bytes.size() < TDesCipher::BlockSize)
    throw Exception("The encrypted text gives " + std::to_string(bytes.size()) +
                    " bytes, less than one DES block of 8");
  const TBlock plain = Des.Decrypt(key, BlockAt(bytes, 0));
  return TBytes(plain.begin(), plain.end());
}

TBytes EncryptCBC(const TBytes& Key, const TBytes& Data, const TDesCipher& Des) {
  return Cbc(Des, KeyBlock(Key), Data);
}
