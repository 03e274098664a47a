// The settings file: INI text read and written one key at a time. Every write re-reads the
// file, changes the one key and replaces the whole file atomically, so two programs sharing
// it never lose each other's keys and a crash never leaves half a file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class Profile {
 public:
  static constexpr size_t kMaxString = 1023;

  // Told the text of a failed write ("Unable to write to <file>"); the program shows it.
  using Reporter = std::function<void(const std::string& message)>;

  explicit Profile(std::string path, Reporter report = {});
  // $XDG_CONFIG_HOME/Reelsmith.ini, or ~/.config/Reelsmith.ini.
  static std::string DefaultPath();

  const std::string& Path() const { return path_; }

  // Section and key names compare without regard to ASCII case.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& fallback) const;
  // Decimal, or hexadecimal after "0x"; a missing key or no number gives the fallback.
  int32_t ReadInteger(const std::string& section, const std::string& key, int32_t fallback) const;
  // Read as an integer: any nonzero value is true.
  bool ReadBool(const std::string& section, const std::string& key, bool fallback) const;

  // The lookup of ReadString on settings text already in memory.
  static std::string ReadStringFrom(const std::string& text, const std::string& section,
                                    const std::string& key, const std::string& fallback);

  // On failure "Unable to write to <file>" goes to the reporter and false is returned.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& key, int32_t value);
  bool WriteBool(const std::string& section, const std::string& key, bool value);

  // The file as it is now, read once: reads from the copy never touch the file again (a program
  // reading its whole settings at start-up reads the file once, not once per key).
  Profile Snapshot() const;
  // Runs edit on a copy of the file in memory, then replaces the file once, atomically: many
  // keys for the price of one rewrite, and a crash never leaves half of them written. The writes
  // inside edit cannot fail; when the file cannot be read or written, "Unable to write to <file>"
  // goes to the reporter once and false is returned.
  bool WriteAll(const std::function<void(Profile& copy)>& edit);

 private:
  std::string Text(bool* ok) const;
  bool Replace(const std::string& text);

  std::string path_;
  Reporter report_;
  std::shared_ptr<std::string> memory_;  // the copy a snapshot or an edit works on
};

}  // namespace platform
