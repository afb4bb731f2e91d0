/*
 * Splits the path at '/' and keeps the surviving parts as a stack, so "/a/./b//../c" leaves a and
 * c and gives "/a/c".
 */
#include "platform/kernel/pathtext.h"

#include <vector>

namespace kernel {

std::string FoldPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    if (part == "..") {
      // With no part left to take, ".." is dropped: "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

}  // namespace kernel
