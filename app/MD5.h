#pragma once
// The MD5 digest (RFC 1321) in which the users' passwords are compared and
// stored: MD5Print(MD5String(text)) is the 32 lower-case hexadecimal digits
// of the digest of the text's bytes.

#include <array>
#include <string>
#include <string_view>

using MD5Digest = std::array<unsigned char, 16>;

MD5Digest MD5String(std::string_view M);
std::string MD5Print(const MD5Digest& D);
