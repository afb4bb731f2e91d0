/*
 * Implements the helpers for scratch folders, whole-file reads and writes, and access letters.
 */
#include "tests/support/testsupport.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

ScratchDir::ScratchDir() {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset and falls back to /tmp.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinra-test-XXXXXX";
  std::string buf = pattern;
  // mkdtemp replaces the X's in place, so buf holds the real folder name afterwards.
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::file(const std::string& name) const { return path_ + "/" + name; }

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), (std::streamsize)bytes.size());
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char* ResourceFile() { return KINRA_RESOURCE_FILE; }

char AccessLetter(const std::string& text) {
  // Stopping one short keeps text[i + 1] in range, so a trailing '&' yields 0. "A&&B &Cut" skips
  // the pair and gives 'c'.
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return (char)std::tolower((unsigned char)text[i + 1]);
  }
  return 0;
}

}  // namespace testsupport
