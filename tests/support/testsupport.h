// Helpers shared by the test binaries.
#pragma once

#include <string>

namespace testsupport {

// A private scratch folder under $TMPDIR, removed with everything in it when
// the object goes away.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Writes bytes to a file, replacing it.
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// The compiled resource library of this build.
const char* ResourceFile();

// The access letter of a menu or control text, lower case: the one after a
// single '&' ("&&" is a literal ampersand); 0 for none.
char AccessLetter(const std::string& text);

}  // namespace testsupport
