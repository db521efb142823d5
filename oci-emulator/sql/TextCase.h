#pragma once
// Upper and lower case of UTF-8 text as the server's character set knows it:
// a to z and the Latin-1 letters (ç, ã, é ...); every other character is kept.
// Also the character count of UTF-8 text, which SQL functions count in.

#include <cstddef>
#include <string>
#include <string_view>

std::string UpperText(std::string_view text);
std::string LowerText(std::string_view text);
std::size_t CharacterCount(std::string_view text);
// The byte offset of character `index` (0-based), or text.size() past the end.
std::size_t CharacterOffset(std::string_view text, std::size_t index);
