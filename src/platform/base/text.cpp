#include "platform/base/text.h"

#include <sys/stat.h>

#include <charconv>

namespace platform {

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Sizes are compared first, so texts of different length cost no copies.
  return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

std::optional<int32_t> ParseInt32(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  // A bare "0x" is too short for this branch and fails as decimal, because parsing stops at the x.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    std::string_view digits = s.substr(2);
    uint32_t v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
    // Nine significant digits overflow and a stray character stops the scan early; both mean no
    // number.
    if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
    return static_cast<int32_t>(v);  // 0xFFFFFFFF is -1, as a 32-bit register holds it
  }
  // from_chars accepts a minus but no plus.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

bool IsOptionParameter(std::string_view arg) {
  const size_t eq = arg.find('=');
  return eq != std::string_view::npos && arg.find('/') > eq;
}

std::string QuotedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "\"" : ", \"") + name + "\"";
  return text;
}

std::string FileNamePart(std::string_view path) {
  auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FolderPart(std::string_view path) {
  auto slash = path.find_last_of('/');
  // The slash stays, so "a/b.ini" gives "a/" and a file name can be appended directly.
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
