// The movie hook table, empty until start-up fills it.
#include "scene/moviehooks.h"

MovieHooks gMovieHooks = {};
