// Picture surfaces made from library pictures (backdrops and environment
// maps): the choice between a still picture and a movie.
#pragma once

#include <cstdint>

// The movie extension, dot included (".AVI").
enum : int32_t { kTxtMovieExtension = 61652 };

// 1 when the path names a movie: its extension (from the last '.' after the
// last '/' or '\') equals text 61652 without regard to case.  A folder name
// holding those letters does not make a movie.
int32_t LibPathIsMovie(const char* path);
