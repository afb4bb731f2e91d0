// Calls from movie output up to parts of the program built above the scene
// library: the view's content choice, the import bridge's export filters,
// the movie file dialog, the active document, the render preview window
// and the menus.  Start-up fills the table; an unset entry does nothing
// and answers what a headless program would (noted beside each), so tests
// can script the ones they need.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/windef.h"

struct GrafPort;

struct MovieHooks {
  // The main view's movie content choice: 0 writes only the placeholder
  // picture.  Unset: 1 (rendered frames).
  int32_t (*movieContentChoice)();
  // The document's output depth for export filters.  Unset: 24.
  int16_t (*exportDepth)();
  // Starts an export with the first frame (a packed bitmap); 1 on success.
  // Unset: 0.
  int32_t (*exportFrame)(const char* path, HGLOBAL packedDib, int32_t frameCount, double frameDelayMs);
  // Hands over frame `number` (counted from 1); 1 on success.  Unset: 0.
  int32_t (*exportNextFrame)(HGLOBAL packedDib, int32_t number);
  // Finishes the export; 1 on success.  Unset: 0.
  int32_t (*endExport)();
  // The export filters' file-dialog list: description and pattern pairs,
  // each zero-terminated, ended by an empty string.  Unset: null (none).
  const char* (*exportFilterList)();
  // Whether export format `entry` (1-based pair of that list) takes the
  // depth.  Unset: 1.
  int32_t (*formatTakesDepth)(int32_t entry, int16_t depth);
  // Runs the movie file dialog for saving: the filter string, title,
  // default extension and first folder; outPath holds the proposed name
  // (empty for none).  On OK the chosen path (at most outSize bytes with
  // its end) and the 1-based filter entry chosen, and 1.  Unset: 0
  // (cancelled).
  int32_t (*runMovieFileDialog)(const char* filter, const char* title, const char* defaultExt, const char* folder,
                                char* outPath, size_t outSize, int32_t* outEntry);
  // Shows a message box with text `number`.  Unset: nothing.
  void (*showMessage)(int32_t number);
  // Gives the active document its movie file name.  Unset: nothing.
  void (*setDocumentMovieName)(const char* path);
  // The tool palette and menus around a render: cleared (disabled) while
  // the frames are made, set dirty (enabled and redrawn) afterwards.  The
  // render command and playback call these.  Unset: nothing.
  void (*clearMenusDirty)();
  void (*setMenusDirty)();
  // The render preview: makes the frame window and its child view (visible
  // when asked); attaches a view's port to the child, answering the port's
  // previous window; destroys both.  Unset: no window, null, 0.
  int32_t (*createPreview)(void** frame, void** child, int32_t visible);
  HWND (*attachPreview)(void* view, void* child);
  int32_t (*destroyPreview)(void* frame, void* child);
};

extern MovieHooks gMovieHooks;
