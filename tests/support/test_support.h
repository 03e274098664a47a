// Helpers shared by the test suites.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the build tree, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

// Runs a program with arguments (no shell); returns its exit status, or -1 when it did not exit.
// Standard output and error are captured into out/err when given.
int RunProgram(const std::vector<std::string>& argv, std::string* out = nullptr,
               std::string* err = nullptr, const std::string& workdir = {},
               const std::vector<std::string>& env = {});

// True when a program of that name is on PATH.
bool HaveProgram(const std::string& name);

}  // namespace testing_support
