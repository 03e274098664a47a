// Small text helpers shared by every layer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// ASCII upper case; other bytes (UTF-8 sequences) pass unchanged.
std::string UpperCase(std::string_view s);
bool EqualsNoCase(std::string_view a, std::string_view b);

// A whole 32-bit number: optional sign and decimal digits, or "0x"/"0X" followed by hex digits
// when the text is longer than two characters. Surrounding blanks are ignored. Anything else,
// including a value that does not fit 32 bits, is no number.
std::optional<int32_t> ParseInt32(std::string_view s);
inline int32_t ParseInt32Or(std::string_view s, int32_t fallback) {
  return ParseInt32(s).value_or(fallback);
}

// The text after the last '/', i.e. the file-name part of a path.
std::string FileNamePart(std::string_view path);
// Everything up to and including the last '/', or "" when there is none.
std::string FolderPart(std::string_view path);

// A command-line NAME=VALUE option of both programs. A "=" after a folder part belongs to a file
// name: "./a=b.lst" is how a name holding "=" is given, as options may stand anywhere.
bool IsOptionParameter(std::string_view arg);
// The names in double quotes, separated by ", ": "a", "b", "c".
std::string QuotedNames(const std::vector<std::string>& names);

bool FileExists(const std::string& path);  // a regular file (or a link to one)
bool DirectoryExists(const std::string& path);

}  // namespace platform
