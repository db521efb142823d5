/*
 * Checks that MD5String followed by MD5Print gives each text's digest in lowercase hexadecimal.
 * The cases include the empty text, an 80-character text longer than one 64-byte block, and a
 * two-byte UTF-8 character.
 */
#include "app/MD5.h"

#include <gtest/gtest.h>

#include <utility>

// Vectors of RFC 1321, and a text whose bytes are UTF-8.
TEST(MD5, PrintsTheDigestOfTheTextsBytesInLowerCaseHexadecimal) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"ç", "a151296c076e83387520ddab205d9fa1"},
  };
  for (const auto& [text, digest] : cases)
    EXPECT_EQ(MD5Print(MD5String(text)), digest) << text;
}
