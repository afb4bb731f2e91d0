/*
 * Draws a page program on a device by having an external gs process turn it into a picture first.
 * AppPlayPostScriptPage locates the interpreter, reads the page's bounding box, takes a resolution
 * from the device's own mapping, has gs write a PPM into a temporary file, and passes the bitmap
 * read from it to the device. Nothing is drawn unless gs exits with 0 and its picture reads back
 * whole. Nothing is cached between calls: the environment is searched for the interpreter each
 * time.
 */
#include "app/shell/psplayer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/kernel/savefile.h"
#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxdevice.h"
#include "udxutils/udxpsimport.h"

extern char** environ;

namespace {

// Logical units: 254000 an inch, the page's centre the origin (the page
// program's points are counted from the letter page's lower-left corner).
constexpr double kUnitsPerPoint = 254000.0 / 72.0;
// Half of a letter page at 254000 units an inch: 8.5 * 254000 / 2 = 1079500 and 11 * 254000 / 2 =
// 1397000.
constexpr double kPageHalfWidth = 1079500.0, kPageHalfHeight = 1397000.0;
// The picture's limits: resolutions the interpreter takes, and a size that
// keeps a large fill from taking all memory.
constexpr double kMinDpi = 9, kMaxDpi = 1200;
constexpr double kMaxPixels = 16.0e6;

// The regular-file test matters because a searchable directory also passes access with X_OK.
bool Executable(const std::string& path) {
  struct stat st{};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

struct Box {
  int left, bottom, right, top;  // points
};

// Takes the first such comment in the file and needs four whole numbers: "10 20 110.5 220" stops
// at ".5" after three and is refused, as is an empty or inverted box. Callers may therefore divide
// by its width and height.
bool ReadBoundingBox(const char* fileName, Box* box) {
  std::ifstream in(kernel::HostPath(fileName), std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find("%%BoundingBox:");
  if (at == std::string::npos) return false;
  return std::sscanf(text.c_str() + at, "%%%%BoundingBox: %d %d %d %d", &box->left, &box->bottom, &box->right,
                     &box->top) == 4 &&
         box->right > box->left && box->top > box->bottom;
}

// Runs the program with the arguments and waits: its exit status, or -1.
int Run(const std::vector<std::string>& args) {
  // The pointers borrow the strings in args, which must stay unchanged until the spawn; the list
  // ends with a null.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so argv[0] must already be a usable path.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A child ended by a signal has no exit status and counts as a failure too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A binary PPM (P6, 8 bits) as a bottom-up RGB raster bitmap.
RasterBitmap* ReadPpm(const std::string& path, uint32_t resolution) {
  std::ifstream in(kernel::HostPath(path.c_str()), std::ios::binary);
  if (!in) return nullptr;
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic;
  // Comments may stand between the header's numbers.
  auto number = [&in](int* out) {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string skip;
      std::getline(in, skip);
      in >> std::ws;
    }
    return static_cast<bool>(in >> *out);
  };
  if (magic != "P6" || !number(&width) || !number(&height) || !number(&maxValue) || maxValue != 255) return nullptr;
  // Exactly one whitespace byte ends the header. Skipping more could swallow pixels whose values
  // happen to be whitespace codes.
  in.get();
  // Checked before the buffer is allocated, in double so that the product cannot overflow an int.
  // The extra tenth leaves room for the caller rounding both sides up.
  if (width <= 0 || height <= 0 || double(width) * height > kMaxPixels * 1.1) return nullptr;
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
  if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) return nullptr;
  RasterBitmap* bitmap = RasterCreateBitmap(RASTER_RGB, width, height, resolution, resolution);
  if (!bitmap) return nullptr;
  for (int y = 0; y < height; ++y) {
    // PPM rows run from the top down, so bitmap row 0 takes the last one. The source rows are
    // packed, while the target advances by its own stride.
    const unsigned char* from = rgb.data() + static_cast<size_t>(height - 1 - y) * width * 3;
    uint8_t* to = bitmap->bits + static_cast<size_t>(y) * bitmap->stride;
    for (int x = 0; x < width; ++x) {
      // Red and blue change places: the bytes R, G, B are stored as B, G, R.
      to[3 * x] = from[3 * x + 2];
      to[3 * x + 1] = from[3 * x + 1];
      to[3 * x + 2] = from[3 * x];
    }
  }
  return bitmap;
}

}  // namespace

std::string AppPostScriptInterpreter() {
  if (const char* chosen = std::getenv("KINRA3D_GHOSTSCRIPT")) return Executable(chosen) ? chosen : "";
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry conventionally means the current directory; it is not searched here.
    if (dir.empty()) continue;
    const std::string candidate = dir + "/gs";
    if (Executable(candidate)) return candidate;
  }
  return "";
}

int32_t AppPlayPostScriptPage(const char*, UdxPsImportBlock* block) {
  const std::string gs = AppPostScriptInterpreter();
  if (gs.empty()) return kUdxPsImportUnavailable;
  if (!block || !block->device || !block->fileName) return 1;
  Box box{};
  if (!ReadBoundingBox(block->fileName, &box)) return 1;
  UdxDevice* device = block->device;
  // The box in logical units, y up.
  const RECT area{static_cast<LONG>(std::lround(box.left * kUnitsPerPoint - kPageHalfWidth)),
                  static_cast<LONG>(std::lround(box.top * kUnitsPerPoint - kPageHalfHeight)),
                  static_cast<LONG>(std::lround(box.right * kUnitsPerPoint - kPageHalfWidth)),
                  static_cast<LONG>(std::lround(box.bottom * kUnitsPerPoint - kPageHalfHeight))};
  // The device's pixels across the box give the resolution.
  POINT logical[3] = {{area.left, area.top}, {area.right, area.top}, {area.left, area.bottom}};
  POINT pixels[3];
  device->ToDevice(3, logical, pixels);
  // Edge lengths rather than x and y differences, so a rotated mapping still gives the true scale.
  const double across = std::hypot(pixels[1].x - pixels[0].x, pixels[1].y - pixels[0].y);
  const double down = std::hypot(pixels[2].x - pixels[0].x, pixels[2].y - pixels[0].y);
  const double widthPoints = box.right - box.left, heightPoints = box.top - box.bottom;
  // The finer axis decides: 72 points across 300 pixels ask for 300 dpi, even if the other side
  // needs only 150.
  double dpi = std::max(across / widthPoints, down / heightPoints) * 72.0;
  if (!std::isfinite(dpi)) dpi = 72;
  dpi = std::clamp(dpi, kMinDpi, kMaxDpi);
  const double area72 = widthPoints * heightPoints / (72.0 * 72.0);
  // A letter page is 93.5 square inches, so 1200 dpi would make about 135 million pixels; it drops
  // to sqrt(16e6 / 93.5), about 414 dpi. The lower limit wins over the pixel cap.
  if (area72 * dpi * dpi > kMaxPixels) dpi = std::max(kMinDpi, std::sqrt(kMaxPixels / area72));
  const int width = std::max(1, static_cast<int>(std::ceil(widthPoints * dpi / 72.0)));
  const int height = std::max(1, static_cast<int>(std::ceil(heightPoints * dpi / 72.0)));

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kinra3d-psfill-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  // mkstemp fills in the X's in place, hence the writable copy. It also creates the file, so from
  // here on every path must reach the remove at the end.
  const int fd = mkstemp(name.data());
  if (fd < 0) return 1;
  close(fd);
  const std::string output(name.data());
  char offset[96];
  // The box's lower-left corner moves to the picture's.
  std::snprintf(offset, sizeof offset, "<< /PageOffset [%d %d] >> setpagedevice", -box.left, -box.bottom);
  char resolution[32], size[48];
  std::snprintf(resolution, sizeof resolution, "-r%.3f", dpi);
  std::snprintf(size, sizeof size, "-g%dx%d", width, height);
  // The -c text runs before the file, which -f introduces, so the offset is set when the page
  // starts. -dFIXEDMEDIA keeps the page from replacing the size given by -g.
  const std::vector<std::string> args = {gs,         "-q",     "-dSAFER", "-dBATCH",   "-dNOPAUSE",
                                         "-dNOPROMPT", "-sDEVICE=ppmraw", resolution, size, "-dFIXEDMEDIA",
                                         "-sOutputFile=" + kernel::HostPath(output.c_str()), "-c", offset, "-f",
                                         kernel::HostPath(block->fileName)};
  int32_t result = 1;
  if (Run(args) == 0) {
    // Thousandths of a pixel per metre: 72 dpi gives 2834645.
    const uint32_t perMetre = static_cast<uint32_t>(dpi / 0.0254 * 1000.0);
    if (RasterBitmap* bitmap = ReadPpm(output, perMetre)) {
      if (ImageObject* image = ImgCreateFromBitmap(bitmap)) {
        XfMatrix identity;
        XfSetIdentity(&identity);
        UdxStyle style{};
        result = device->DrawBitmap(&style, image, 5, &area, &identity, nullptr, 0, 0) == 0 ? 0 : 1;
        ImgRelease(image);
      }
      RasterFreeBitmap(bitmap);
    }
  }
  std::remove(kernel::HostPath(output.c_str()).c_str());
  return result;
}
