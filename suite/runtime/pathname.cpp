/*
 * Swaps a new file in for an old one, with an optional backup, and converts paths between relative
 * and absolute form. Backslashes are turned into slashes before paths are joined or split, and the
 * conversions work on text alone, without asking the file system. Both conversions cut paths into
 * components that keep their separator and hand the result to Write, which checks the caller's
 * buffer. When they refuse a path they return FALSE but still write the original text, if it fits.
 */
#include "suite/runtime/pathname.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/fileapi.h"

namespace {

// A null text becomes an empty string, so callers need no check of their own.
std::string Slashed(LPCSTR text) {
  std::string s = text ? text : "";
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The components of a path, each with its separator; the last may have none.
std::vector<std::string> Components(const std::string& s) {
  std::vector<std::string> parts;
  size_t at = 0;
  // Splitting after each slash gives "/a/b" the parts "/", "a/" and "b", so the root counts as a
  // component.
  while (at < s.size()) {
    size_t slash = s.find('/', at);
    size_t end = slash == std::string::npos ? s.size() : slash + 1;
    parts.push_back(s.substr(at, end - at));
    at = end;
  }
  return parts;
}

BOOL Write(LPSTR out, DWORD outSize, const std::string& text) {
  if (!out || outSize == 0) return FALSE;
  // The terminator needs room too: 5 characters need an outSize of 6. A text that does not fit is
  // not cut short but leaves an empty string.
  if (text.size() + 1 > outSize) {
    out[0] = '\0';
    return FALSE;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return TRUE;
}

// The folder joined with the name part of a file name.
std::string InFolder(LPCSTR folder, LPCSTR file) {
  std::string name = Slashed(file);
  // Directories in the file name are dropped: folder "/a" and file "x/y.txt" give "/a/y.txt".
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::string dir = Slashed(folder);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + name;
}

}  // namespace

BOOL FileReplace(LPCSTR folder, LPCSTR newFile, LPCSTR target, LPCSTR backup) {
  std::string from = InFolder(folder, newFile), to = InFolder(folder, target);
  // Names are bytes here; there is no code page to convert them to.
  if (!backup) return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
  std::string keep = InFolder(folder, backup);
  // MoveFileA does not overwrite, so an earlier backup has to go first.
  DeleteFileA(keep.c_str());
  // Fails when there is no target yet; the replacement still goes ahead, and kept tells whether
  // there is something to put back.
  BOOL kept = MoveFileA(to.c_str(), keep.c_str());
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return TRUE;
  // The new file could not take the target's place: put the old one back.
  if (kept) MoveFileA(keep.c_str(), to.c_str());
  return FALSE;
}

BOOL PathMakeRelative(LPCSTR base, LPCSTR path, LPSTR out, int minCommon, DWORD outSize) {
  std::string original = path ? path : "";
  std::string b = Trimmed(Slashed(base)), p = Trimmed(Slashed(path));
  if (!b.empty() && b.back() != '/') b += '/';
  if (b.empty() || p.empty() || b[0] != '/' || p[0] != '/') return Write(out, outSize, original), FALSE;
  std::vector<std::string> bp = Components(b), pp = Components(p);
  // minCommon counts the root as well: base "/a/b" has three components.
  bool inside = bp.size() <= pp.size() && int(bp.size()) >= minCommon;
  // Whole components are compared, byte for byte, so "/ab/x" is not inside "/a".
  for (size_t i = 0; inside && i < bp.size(); ++i) inside = bp[i] == pp[i];
  if (!inside) return Write(out, outSize, original), FALSE;
  std::string rel = "./";
  for (size_t i = bp.size(); i < pp.size(); ++i) rel += pp[i];
  return Write(out, outSize, rel);
}

BOOL PathMakeAbsolute(LPCSTR base, LPCSTR path, LPSTR out, DWORD outSize) {
  std::string original = path ? path : "";
  std::string p = Slashed(path);
  if (!p.empty() && p[0] == '/') return Write(out, outSize, original), FALSE;
  std::string joined = Slashed(base);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += p;
  std::string resolved;
  size_t from = 0;
  // The root is written to resolved but not entered in kept, so ".." can never remove it.
  if (!joined.empty() && joined[0] == '/') {
    resolved = "/";
    from = 1;
  }
  std::vector<size_t> kept;  // where each kept component starts in resolved
  bool changed = false;
  for (const std::string& c : Components(joined.substr(from))) {
    std::string name = c.back() == '/' ? c.substr(0, c.size() - 1) : c;
    if (name == ".") {
      changed = true;
    } else if (name == "..") {
      if (kept.empty()) return Write(out, outSize, original), FALSE;
      // Cuts back to where the last kept component began. Base "/a/b" with "../c.txt" builds
      // "/a/b/", is cut to "/a/" and ends as "/a/c.txt".
      resolved.resize(kept.back());
      kept.pop_back();
      changed = true;
    } else {
      kept.push_back(resolved.size());
      resolved += c;
    }
  }
  if (!changed) return Write(out, outSize, original), FALSE;
  return Write(out, outSize, resolved);
}
