// Paths worked on by their text alone, for the calls of every layer that
// make a path absolute without asking the file system.
#pragma once

#include <string>

namespace kernel {

// An absolute path folded by its text: empty parts (doubled separators)
// and "." parts go, ".." takes the part before it (never above the root).
// The parts are joined after a '/' each; "/" when none is left.  The path
// is read as absolute whether or not it starts with '/'; links are not
// followed and the case is kept.
std::string FoldPath(const std::string& path);

}  // namespace kernel
