// Whole-file reading and safe replacing, for the kernel's own stored files
// (profiles, the registry) and for the layers above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/winbase.h"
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
// it names is replaced and the link kept.  The file is replaced as
// FinishReplace does (its permissions, group and owner kept; a read-only one
// refused with ERROR_WRITE_PROTECT and left as it was).  ERROR_SUCCESS or the
// error.
DWORD SaveWholeFile(const std::string& path, const std::string& bytes);

// Replacing a user's file by way of a new file that some writer fills beside
// it (host names; the ...A forms below take the program's names).  Every
// writer that replaces a user's file goes through these, so that each one
// treats the old file's permissions the same way.
//
// ERROR_SUCCESS when `path` may be replaced: it is not there, or it is a file
// that this user may write and that has a write bit at all (a file without
// any is read-only for the administrator too, whom the system would let write
// it).  ERROR_WRITE_PROTECT for a read-only file, ERROR_ACCESS_DENIED for a
// folder.
DWORD CheckReplaceable(const std::string& path);
// Makes `temp` ready to be filled: a target that may not be replaced is
// refused as CheckReplaceable says; an old temp is removed and an empty one
// made that only the user may read, so the new content is never readable by
// others while it is written (a writer that opens it truncating keeps that).
// The temp is marked as being written until FinishReplace or AbandonReplace,
// so that RemoveStaleTemps of another program leaves it alone.
DWORD BeginReplace(const std::string& path, const std::string& temp);
// Puts a complete `temp` in the place of `path` in one rename.  It first
// takes the old file's permission bits and, as far as the user may set them,
// its group and owner (when the group cannot be kept the group's bits are
// dropped, so that nobody gains access); a target that is not there yet gets
// 0666 less the umask.  A symbolic link is followed.  On any failure the temp
// is removed and the target left as it was.
DWORD FinishReplace(const std::string& temp, const std::string& path);
// Removes a temp that will not be finished.
void AbandonReplace(const std::string& temp);
// Removes the files of `folder` whose names end in `suffix` that no program
// is writing (temps of a save that was killed part-way).  The count removed.
int RemoveStaleTemps(const std::string& folder, const std::string& suffix);
// The umask of the process, read without changing it.
unsigned CurrentUmask();

}  // namespace kernel

#ifndef ERROR_WRITE_PROTECT
#define ERROR_WRITE_PROTECT 19L
#endif

// The same on the program's names, with the last error set: TRUE or FALSE.
BOOL CheckReplaceableA(LPCSTR path);
BOOL BeginReplaceA(LPCSTR path, LPCSTR temp);
BOOL FinishReplaceA(LPCSTR temp, LPCSTR path);
void AbandonReplaceA(LPCSTR temp);
