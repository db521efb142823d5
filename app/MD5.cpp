#include "app/MD5.h"

#include "framework/base/Exceptions.h"

#include <openssl/evp.h>

MD5Digest MD5String(std::string_view M) {
  MD5Digest digest{};
  unsigned int size = 0;
  // EVP_Digest fails only when the library cannot give MD5 (a FIPS-only
  // configuration); a password must then not pass as an empty digest.
  if (EVP_Digest(M.data(), M.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 || size != digest.size())
    throw Exception("MD5 is not available");
  return digest;
}

std::string MD5Print(const MD5Digest& D) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * D.size());
  for (unsigned char byte : D) {
    text += Digits[byte >> 4];
    text += Digits[byte & 0x0F];
  }
  return text;
}
