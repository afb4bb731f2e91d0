// A movie made by a command test: the movie file dialog answers one path,
// and the movie is one frame, at 0 s, written uncompressed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/vfw/vfw.h"
#include "scene/moviefile.h"
#include "scene/moviehooks.h"
#include "scene/movsettings.h"
#include "scene/renderout.h"

namespace cmdtest {

inline std::string gMovieFileAnswer;

inline void MakeOneFrameMoviesAt(const std::string& path) {
  gMovieFileAnswer = path;
  gMovieHooks.runMovieFileDialog = [](const char*, const char*, const char*, const char*, char* out, size_t size,
                                      int32_t* entry) -> int32_t {
    std::snprintf(out, size, "%s", gMovieFileAnswer.c_str());
    if (entry) *entry = 1;
    return 1;
  };
  MovSetRangeMode(4);
  MovSetCustomStart(0.0f);
  MovSetCustomEnd(0.0f);
  MovSetOutputKind(kOutputMovie);
  AviCompressOptions()->fccHandler = kVfwHandlerDIB;
}

}  // namespace cmdtest
