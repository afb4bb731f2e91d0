// The import bridge's filter manager and the movie's export hooks.
#pragma once

// Fills gBrgFilterHooks (scene/bridge.h) and the export entries of
// gMovieHooks (scene/moviehooks.h) with the filter manager.  Run by
// AppConnectShellHooks.
void AppConnectFilterHooks();
