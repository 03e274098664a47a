// Runs a fuzz target's entry over files and folders of inputs, without libFuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {
// False when the input could not be read or the entry refused it with a value libFuzzer does not
// allow (0 keeps the input, -1 asks to leave it out of the corpus).
bool RunFile(const std::filesystem::path& p) {
  // Named first, so a crash inside the entry says which input it was.
  std::fprintf(stderr, "running %s\n", p.c_str());
  std::fflush(stderr);
  std::ifstream in(p, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::fprintf(stderr, "%s: cannot be read\n", p.c_str());
    return false;
  }
  const int result =
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (result != 0 && result != -1) {
    std::fprintf(stderr, "%s: the entry returned %d\n", p.c_str(), result);
    return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s INPUT_FILE_OR_FOLDER...\n", argv[0]);
    return 2;
  }
  std::vector<std::filesystem::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path p(argv[i]);
    if (std::filesystem::is_directory(p)) {
      std::vector<std::filesystem::path> found;
      for (const auto& e : std::filesystem::recursive_directory_iterator(p))
        if (e.is_regular_file()) found.push_back(e.path());
      std::sort(found.begin(), found.end());  // the same order on every run
      inputs.insert(inputs.end(), found.begin(), found.end());
    } else if (std::filesystem::is_regular_file(p)) {
      inputs.push_back(p);
    } else {
      std::fprintf(stderr, "%s: no such input file or folder\n", p.c_str());
      return 1;
    }
  }
  int failed = 0;
  for (const auto& p : inputs) failed += RunFile(p) ? 0 : 1;
  std::printf("%zu inputs ran, %d failed\n", inputs.size(), failed);
  // A replay with nothing to run checks nothing: an empty folder is a failure.
  if (inputs.empty()) std::fprintf(stderr, "no inputs to run\n");
  return inputs.empty() || failed > 0 ? 1 : 0;
}
