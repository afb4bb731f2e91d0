// Whole-file reading and safe replacing, for the kernel's own stored files
// (profiles, the registry) and for the layers above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/windef.h"

namespace kernel {

// Reads a whole file of at most limit bytes.  ERROR_SUCCESS with the bytes;
// ERROR_FILE_NOT_FOUND (or ERROR_PATH_NOT_FOUND) when it does not exist;
// ERROR_NOT_ENOUGH_MEMORY when it is larger than the limit; another error
// when it cannot be read.
DWORD ReadWholeFile(const std::string& path, size_t limit, std::string* bytes);

// Names cross between the program and the host's file system here.  The
// program keeps names in its 8-bit code page with '\' or '/' between the
// parts; the host's names are UTF-8 with '/'.
//
// A program name in the host's form: each byte as its character in UTF-8,
// '\' as '/'.  Every program name has one.
std::string HostPath(LPCSTR name);

// A host name (or path, or other host text such as an environment value) in
// the program's code page.  False, with out empty, when it cannot be told
// apart from another host name once converted: bytes that are not UTF-8, a
// character the code page has no place for, or a '\' (which the program
// reads as a separator).  Such names are not listed and cannot be reached,
// so a converted name always names the file it came from.
bool ProgramPath(const char* host, std::string* out);

// ReadWholeFile of such a name into a byte block, with the same answers.
DWORD ReadWholeFileBytes(LPCSTR name, size_t limit, std::vector<uint8_t>* bytes);

// Replaces a file's content: the bytes go to a new file in the same folder,
// which is then renamed over the old one, so the file holds either the old or
// the new content whatever happens.  A symbolic link is followed, so the file
// it names is replaced and the link kept.  An existing file keeps its
// permissions; a new one gets 0666 less the umask.  ERROR_SUCCESS or the error.
DWORD SaveWholeFile(const std::string& path, const std::string& bytes);

}  // namespace kernel
