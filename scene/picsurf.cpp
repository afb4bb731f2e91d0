#include "scene/picsurf.h"

#include <cctype>
#include <cstring>
#include <string>

#include "mac/resources.h"

int32_t LibPathIsMovie(const char* path) {
  if (!path) return 0;
  Str255 s;
  TbGetString(kTxtMovieExtension, s);
  std::string movie((const char*)s + 1, s[0]);
  if (movie.empty()) return 0;
  // The name after the last separator; its extension from its last dot.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  const char* dot = std::strrchr(name, '.');
  if (!dot) return 0;
  if (std::strlen(dot) != movie.size()) return 0;
  for (size_t i = 0; i < movie.size(); ++i)
    if (std::toupper((unsigned char)dot[i]) != std::toupper((unsigned char)movie[i])) return 0;
  return 1;
}
