// The render output record, frame routing by kind, output names and the
// movie file dialog.
#include "scene/renderout.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mac/appstate.h"
#include "mac/files.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "mac/pixels32.h"
#include "mac/resources.h"
#include "platform/kernel/profile.h"
#include "scene/bridge.h"
#include "scene/document.h"
#include "scene/moviehooks.h"

namespace {

// Numbers of texts fetched through Text. The first is the filter's AVI entry, which
// MovBuildMovieFilter splits at its "-".
constexpr int32_t kTxtAviFilter = 61492;
constexpr int32_t kTxtMovieTitle = 61493;
constexpr int32_t kTxtDepthRefused = 61653;

// Starts all zero, so kind 0 matches no case in MovOutputFrameDirect until a caller fills the
// record. MovGetOutput hands out its address, so its callers share this one state.
RenderOutput gOutput = {};

// The string is counted: s[0] holds the length and the characters start at s[1], so the copy goes
// by length and not by a terminator.
std::string Text(int32_t number) {
  Str255 s;
  TbGetString(number, s);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// A missing port, pixel map handle or pixel map gives 0, which MovieForm treats like any depth
// other than 32.
int32_t Depth(GrafPort* port) {
  if (!port || !port->pixMap || !*port->pixMap) return 0;
  return (*port->pixMap)->pixelSize;
}

// The file name part of a path (after the last separator of either kind).
const char* FileNamePart(const char* path) {
  // The result points into the argument, so it lives only as long as that string. A path that ends
  // in a separator gives an empty name.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  return name;
}

// Antialiased 32-bit frames reach the movie un-premultiplied, while the
// view's own picture keeps its premultiplied pixels: `take` gets the frame
// as the movie sees it.
template <class Take>
int32_t AlphaPass(GrafPort* port, const RECT* frame, Take take) {
  // The first choice is to un-premultiply a copy, which leaves the view's pixels alone. Using
  // `frame` as both source and destination rectangle keeps the copy in the port's coordinates. The
  // copy is disposed as soon as `take` returns, so `take` must not keep it.
  GWorldPtr copy = nullptr;
  if (NewGWorld(&copy, 32, frame, nullptr, nullptr, 0) == 0 && copy) {
    CopyBits(port, copy, frame, frame, kCopyModeCopy, nullptr);
    TbUnpremultiplyPixels(copy, frame);
    TbSetPixMapComponentCount(copy, 4);
    int32_t r = take(copy);
    DisposeGWorld(copy);
    return r;
  }
  // No room for a second port: keep the rows aside, un-premultiply the frame
  // in place, and put the rows back afterwards.
  PixMap* pm = *port->pixMap;
  int32_t rowBytes = TbPixMapRowBytes(port->pixMap);
  // Port coordinates become row and column offsets into the pixel map: with bounds.top 10, a frame
  // from 30 to 50 covers rows 20 up to, not including, 40.
  int32_t top = frame->top - pm->bounds.top, bottom = frame->bottom - pm->bounds.top;
  int32_t left = frame->left - pm->bounds.left, width = frame->right - frame->left;
  // An offset before the first row or column, or an empty rectangle, cannot be saved row by row,
  // so nothing is changed and `take` gets the port itself.
  if (top < 0 || left < 0 || width <= 0 || bottom <= top) return take(port);
  std::vector<uint8_t> saved;
  try {
    saved.resize((size_t)(bottom - top) * (size_t)width * 4);
  } catch (...) {
    // The Mac memory-full status. No pixel has been changed yet and `take` is not called.
    return -108;
  }
  // Rows are rowBytes apart in the pixel map but packed tightly in `saved`: a frame 100 pixels
  // wide takes 400 bytes a row there, whatever the map's row length.
  auto row = [&](int32_t y) { return reinterpret_cast<uint8_t*>(pm->baseAddr) + (size_t)y * rowBytes + (size_t)left * 4; };
  for (int32_t y = top; y < bottom; ++y) std::memcpy(&saved[(size_t)(y - top) * width * 4], row(y), (size_t)width * 4);
  TbUnpremultiplyPixels(port, frame);
  int32_t r = take(port);
  for (int32_t y = top; y < bottom; ++y) std::memcpy(row(y), &saved[(size_t)(y - top) * width * 4], (size_t)width * 4);
  return r;
}

// The frame of the port as the movie takes it, handed to `take`:
// antialiased 32-bit frames with their fourth component (and through the
// alpha pass for antialiasing 1), every other frame as it is.
template <class Take>
int32_t MovieForm(GrafPort* port, const RenderOutput* output, const RECT* frame, Take take) {
  // Without a frame rectangle there is no area to convert, so such a call takes the plain route
  // too. The component count is raised to 4 only while `take` runs and goes back to 3 whatever
  // status it returns.
  if (Depth(port) == 32 && output->antialias != 0 && frame) {
    TbSetPixMapComponentCount(port, 4);
    int32_t r = output->antialias == 1 ? AlphaPass(port, frame, take) : take(port);
    TbSetPixMapComponentCount(port, 3);
    return r;
  }
  return take(port);
}

}  // namespace

int32_t MovGetOutput(RenderOutput** out) {
  if (out) *out = &gOutput;
  return 0;
}

int32_t MovFirstFrameNumber(int32_t framesPerSecond, float rangeStart) {
  // At 15 frames per second a start of 2.0 gives trunc(31.001) = 31. The 0.001 absorbs float
  // error: 0.7f x 30 is about 20.9999996, which would give frame 21 without it and gives 22 with
  // it.
  double v = std::trunc((double)framesPerSecond * rangeStart + 0.001 + 1);
  // Limits come before the cast because converting an out-of-range double to int32_t is undefined.
  if (v >= (double)INT32_MAX) return INT32_MAX;
  if (v <= (double)INT32_MIN) return INT32_MIN;
  return (int32_t)v;
}

int32_t MovMakeOutputName(RenderOutput* output, FileSpec* record) {
  if (!output || !record) return kMovStatusBadArg;
  // With numbered names off the record stays as it is, even when empty. Completing a name twice is
  // harmless, since the first pass leaves a dot in it.
  if (!output->numberedNames) return 0;
  const char* path = TbFileSpecPath(record);
  std::string name = path ? path : "";
  if (name.empty()) {
    char digits[16];
    // The remainder keeps the number at five digits: frame 7 gives " f00007", frame 123456 gives "
    // f23456".
    std::snprintf(digits, sizeof digits, "%05d", (int)(output->currentFrame % 100000));
    name = std::string(" f") + digits;
  }
  // Only the file name part is searched, so a dot in a folder does not count: "my.dir/clip"
  // becomes "my.dir/clip.AVI".
  if (std::strchr(FileNamePart(name.c_str()), '.') == nullptr) name += ".AVI";
  TbFileSpecSetPath(record, name.c_str());
  return 0;
}

int32_t MovOpenOutput(RenderOutput* output) {
  if (!output) return kMovStatusBadArg;
  // Must come before the naming, which builds an empty name from currentFrame.
  output->currentFrame = output->firstFrame;
  int32_t r = MovMakeOutputName(output, &output->file);
  if (r) return r;
  if (output->kind == kOutputSeries) {
    output->series.file = output->file;
    output->series.state = 0;
    output->series.rect = RECT{0, 0, 0, 0};
  } else if (output->kind == kOutputMovie) {
    if (!TbTestEnvFlags(ENV_MOVIES)) return kMovStatusNoMovies;
    // This only arms the movie. AviBeginMovie needs a port, so it waits for the first frame in
    // MovOutputFrameDirect.
    output->movieState = kMovieStateFirst;
  }
  return 0;
}

int32_t MovOutputFrame(GrafPort* port, RenderOutput* output, const RECT* frame, const RECT* second) {
  if (!output) return kMovStatusBadArg;
  return MovieForm(port, output, frame,
                   [&](GrafPort* form) { return MovOutputFrameDirect(output, form, frame, second); });
}

bool MovOutputTakesPackedFrames(const RenderOutput* output) {
  // The running state is required because the first frame has to go through AviBeginMovie with a
  // port; packed rows can only continue a movie.
  return output && output->kind == kOutputMovie && TbTestEnvFlags(ENV_MOVIES) &&
         output->movieState == kMovieStateRunning && !MovExportMode;
}

bool MovOutputMayTakePackedFrames(const RenderOutput* output) {
  return output && output->kind == kOutputMovie && TbTestEnvFlags(ENV_MOVIES) &&
         (output->movieState == kMovieStateRunning || output->movieState == kMovieStateFirst) && !MovExportMode;
}

size_t MovPackOutputFrame(GrafPort* port, const RenderOutput* output, const RECT* frame, uint8_t* out, size_t room) {
  if (!output || !port) return 0;
  size_t bytes = 0;
  // The same MovieForm as in MovOutputFrame, so the rows match what that route would write. Its
  // status is dropped: if the alpha pass fails before calling the lambda, `bytes` stays 0 and
  // tells the caller.
  MovieForm(port, output, frame, [&](GrafPort* form) {
    bytes = AviPackFrameRows(form, out, room);
    return 0;
  });
  return bytes;
}

int32_t MovOutputPackedFrame(RenderOutput* output, const uint8_t* rows, size_t bytes) {
  if (!MovOutputTakesPackedFrames(output)) return kMovStatusBadArg;
  const int32_t r = MovWritePackedRows(output, rows, bytes);
  if (r == 0) ++output->currentFrame;
  return r;
}

int32_t MovWritePackedRows(RenderOutput* output, const uint8_t* rows, size_t bytes) {
  return AviWritePackedFrame(&output->movie, rows, bytes);
}

int32_t MovOutputFrameDirect(RenderOutput* output, GrafPort* port, const RECT* frame, const RECT*) {
  if (!output) return kMovStatusBadArg;
  int32_t r = 0;
  switch (output->kind) {
    case 1:
    case 5:
      r = MovMakeOutputName(output, &output->file);
      break;
    case kOutputSeries:
      if (output->flagB) TbNotSupported();
      break;
    case kOutputMovie:
      if (!TbTestEnvFlags(ENV_MOVIES)) break;
      // The first frame's port goes to AviBeginMovie and later ones to AviWriteFrame. If beginning
      // fails, the state stays kMovieStateFirst and the next frame tries again.
      if (output->movieState == kMovieStateFirst) {
        output->movie.file = output->file;
        output->movie.framesPerSecond = output->framesPerSecond;
        if (frame) output->movie.frameRect = *frame;
        r = AviBeginMovie(port, &output->movie);
        if (r == 0) output->movieState = kMovieStateRunning;
      } else if (output->movieState == kMovieStateRunning) {
        r = AviWriteFrame(port, &output->movie);
      }
      break;
    default:
      break;
  }
  // Kinds that write nothing also count their frames. After a failure currentFrame still names the
  // frame that failed.
  if (r == 0) ++output->currentFrame;
  return r;
}

int32_t MovCloseOutput(RenderOutput* output) {
  if (!output) return kMovStatusBadArg;
  if (output->kind == kOutputMovie && output->movieState == kMovieStateRunning) {
    // Cleared before the movie is ended, so a second close returns 0 even if AviEndMovie failed. A
    // movie armed but never begun has nothing to end.
    output->movieState = 0;
    return AviEndMovie(&output->movie);
  }
  return 0;
}

char* MovBuildMovieFilter(const char* filterList, int32_t* aviEntry) {
  if (aviEntry) *aviEntry = 0;
  std::string out = Text(kTxtAviFilter);
  // A text such as "Movie-*.AVI" becomes two zero-terminated strings, "Movie" and "*.AVI". Only
  // the first dash splits; a text without one gives null.
  size_t dash = out.find('-');
  if (dash == std::string::npos) return nullptr;
  out[dash] = '\0';
  out.push_back('\0');
  // The list: description and pattern pairs ended by an empty string, read
  // within 1000 bytes.
  if (filterList) {
    const char* p = filterList;
    const char* end = filterList + 1000;
    // `pair` also counts the AVI pairs that are left out, so *aviEntry is a position in the
    // original list, as MovFilterEntryToPair needs.
    for (int32_t pair = 1; p < end && *p; ++pair) {
      size_t dl = strnlen(p, (size_t)(end - p));
      // No terminator was found within the limit, so the incomplete pair is left out and the list
      // ends here.
      if (p + dl >= end) break;
      const char* pattern = p + dl + 1;
      size_t pl = strnlen(pattern, (size_t)(end - pattern));
      if (pattern + pl >= end) break;
      if (std::strstr(p, "AVI")) {
        if (aviEntry && *aviEntry == 0) *aviEntry = pair;
      } else {
        out.append(p, dl + 1);
        out.append(pattern, pl + 1);
      }
      p = pattern + pl + 1;
    }
  }
  out.push_back('\0');
  // The string holds embedded zeros, so its size and not strlen gives the length, including the
  // closing empty string.
  char* result = static_cast<char*>(std::malloc(out.size()));
  if (result) std::memcpy(result, out.data(), out.size());
  return result;
}

int32_t MovFilterEntryToPair(int32_t entry, int32_t aviEntry, const char*) {
  if (entry < 2) return 0;
  // Entry 1 is the added AVI type, so the others shift by one, and by one more from the left-out
  // pair on. With aviEntry 2, entry 2 is pair 1 and entry 3 is pair 3.
  int32_t pair = entry - 1;
  if (aviEntry > 0 && aviEntry <= pair) ++pair;
  return pair;
}

std::string MovProposedMovieName() {
  SceneDoc doc = DocGetCurrent();
  if (!doc) return "";
  Str255 name;
  name[0] = 0;
  DocGetName(doc, name);
  const std::string whole((const char*)name + 1, name[0]);
  std::string base = FileNamePart(whole.c_str());
  const size_t dot = base.rfind('.');
  // Only the last extension goes: "shot.v2.scn" proposes "shot.v2.avi". A leading dot is no
  // extension, so ".scene" gives ".scene.avi".
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base.empty() ? "" : base + ".avi";
}

int32_t MovAskMovieFile(char* outPath, size_t outSize, FileSpec* outputFile) {
  if (!outPath || outSize == 0 || !gMovieHooks.runMovieFileDialog) return 0;
  const char* list = gMovieHooks.exportFilterList ? gMovieHooks.exportFilterList() : nullptr;
  int32_t aviEntry = 0;
  char* filter = MovBuildMovieFilter(list, &aviEntry);
  if (!filter) return 0;
  char folder[MAX_PATH] = "";
  GetProfileStringA("MakeMovie", "DefDir", "", folder, sizeof folder);
  std::vector<char> chosen(MAX_PATH * 4, '\0');
  const std::string proposed = MovProposedMovieName();
  std::snprintf(chosen.data(), chosen.size(), "%s", proposed.c_str());
  int32_t entry = 0;
  std::string title = Text(kTxtMovieTitle);
  int32_t ok = gMovieHooks.runMovieFileDialog(filter, title.c_str(), ".AVI", folder, chosen.data(), chosen.size(),
                                              &entry);
  std::free(filter);
  if (!ok) return 0;
  chosen.back() = '\0';
  std::string path = chosen.data();
  // A path that does not fit with its terminator is refused, not cut short, so the copy into
  // outPath below stays within outSize.
  if (path.empty() || path.size() + 1 > outSize) return 0;
  const char* name = FileNamePart(path.c_str());
  std::string dir = path.substr(0, (size_t)(name - path.c_str()));
  const char* dot = std::strrchr(name, '.');
  std::string ext = dot ? dot : "";
  // Makes the comparison below ignore case. The unsigned char cast is needed because toupper is
  // undefined for negative values.
  for (char& c : ext) c = (char)std::toupper((unsigned char)c);
  // A name without an extension becomes a movie (the render gives it
  // ".AVI"); only another extension goes to an export format.
  if (!ext.empty() && ext != ".AVI") {
    int16_t depth = gMovieHooks.exportDepth ? gMovieHooks.exportDepth() : 24;
    // The render writes the file in the format of its name's extension,
    // whichever type the dialog showed ("still.png" typed with the movie
    // type chosen is a picture), so that format is asked; a name whose
    // extension no format has is told so, as Export Picture tells it.
    int32_t takes = 1;
    if (gBrgFilterHooks.formatOfExtension) {
      const int32_t format = BrgFileFormat(path.c_str());
      if (!format) {
        if (gMovieHooks.showMessage) gMovieHooks.showMessage(kTxtBrgNoExportFormat);
        return 0;
      }
      takes = BrgFormatTakesDepth(format, depth);
    } else if (gMovieHooks.formatTakesDepth) {
      // Without the extension hook, the format is judged by the type chosen in the dialog.
      takes = gMovieHooks.formatTakesDepth(MovFilterEntryToPair(entry, aviEntry, list), depth);
    }
    if (!takes) {
      if (gMovieHooks.showMessage) gMovieHooks.showMessage(kTxtDepthRefused);
      return 0;
    }
  }
  // Nothing is stored before this point, so a cancelled or refused choice leaves the document's
  // name, both outputs and the remembered folder as they were.
  if (gMovieHooks.setDocumentMovieName) gMovieHooks.setDocumentMovieName(path.c_str());
  if (outputFile) TbFileSpecSetPath(outputFile, path.c_str());
  WriteProfileStringA("MakeMovie", "DefDir", dir.c_str());
  std::memcpy(outPath, path.c_str(), path.size() + 1);
  return 1;
}

int32_t MovCreatePreviewWindow(void** frame, void** child, int32_t visible) {
  // Cleared first, so without a hook the caller gets null windows along with the 0 status.
  if (frame) *frame = nullptr;
  if (child) *child = nullptr;
  if (gMovieHooks.createPreview) gMovieHooks.createPreview(frame, child, visible);
  return 0;
}

HWND MovAttachPreview(void* view, void* child) {
  return gMovieHooks.attachPreview ? gMovieHooks.attachPreview(view, child) : nullptr;
}

int32_t MovDestroyPreviewWindow(void* frame, void* child) {
  if (gMovieHooks.destroyPreview) gMovieHooks.destroyPreview(frame, child);
  return 0;
}
