// The file printer: always in the printer list, it writes each document as
// a file.  PostScript is its own; PDF is the PostScript made over by
// Ghostscript, run as a program of its own (no shell) in its safe mode.
#include <fcntl.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/prndoc.h"
#include "platform/kernel/fileapi.h"
#include "platform/kernel/savefile.h"
#include "platform/winspool/wspcups.h"
#include "platform/winspool/wspprops.h"

extern char** environ;

namespace {

// PostScript that starts with a structuring comment, not with its own "%!"
// line, is a job framed to sit inside a driver's document.
const char kPostScriptStart[] = "%!PS-Adobe-3.0\n";
const char kPostScriptEnd[] = "%%EOF\n";

bool EndsWithNoCase(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

// The output as an absolute path, so that no name is read as an option or
// a pipe by the converter.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  const DWORD n = GetCurrentDirectoryA(sizeof here, here);
  if (n == 0 || n >= sizeof here) return std::string();
  return std::string(here) + "/" + path;
}

bool WriteAll(const std::string& path, const std::string& bytes) {
  int fd = open(kernel::HostPath(path.c_str()).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return false;
    }
    at += size_t(n);
  }
  return close(fd) == 0;
}

}  // namespace

struct WspFileJob {
  std::string output;  // absolute
  std::string title;
  bool pdf = false;
  bool raw = false;      // pass-through PostScript came
  bool wrapped = false;  // it was given the first and last lines
  std::string bytes;     // the pass-through PostScript
  GdiPostScriptPages pages;
};

std::string WspGhostscriptPath() {
  const char* path = std::getenv("PATH");
  std::string list = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(at, end - at);
    if (!dir.empty() && dir[0] == '/') {
      std::string file = dir + "/gs";
      struct stat st;
      if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return file;
    }
    at = end + 1;
  }
  return std::string();
}

GdiPrinter WspFilePrinter() {
  GdiPrinter p;
  p.name = kWspFilePrinterName;
  p.port = "FILE:";
  p.driverName = "Kinra_File_Printer";
  p.driverPath = "/kinra/drivers/file.ppd";
  // The file printer is the program's own code: the program's file stands
  // for its driver file.
  struct stat self {};
  if (stat("/proc/self/exe", &self) == 0) {
    p.driverFileSize = static_cast<uint64_t>(self.st_size);
    p.driverFileTime = static_cast<int64_t>(self.st_mtime);
  }
  p.comment = "Writes each document as a file";
  p.postScript = true;
  p.spooled = true;
  p.colors = 16777216;
  // An A4 sheet at 300 dots per inch; the whole sheet is printable.
  p.dpiX = p.dpiY = 300;
  p.physicalWidth = p.horzRes = 2480;
  p.physicalHeight = p.vertRes = 3508;
  p.offsetX = p.offsetY = 0;
  p.paperSize = 9;
  p.resolutions = {{150, 150}, {300, 300}, {600, 600}};
  if (!WspGhostscriptPath().empty()) p.fileFormats.push_back({"PDF document", "pdf"});
  p.fileFormats.push_back({"PostScript", "ps"});
  return p;
}

bool WspIsFilePrinter(const std::string& name) { return name == kWspFilePrinterName; }

void WspFilePrinterChoices(WspChoices* out) {
  static const struct {
    const char* name;
    int width, length;
  } kMedia[] = {
      {"iso_a4_210x297mm", 2100, 2970},       {"na_letter_8.5x11in", 2159, 2794}, {"na_legal_8.5x14in", 2159, 3556},
      {"iso_a3_297x420mm", 2970, 4200},       {"iso_a5_148x210mm", 1480, 2100},   {"jis_b5_182x257mm", 1820, 2570},
      {"na_executive_7.25x10.5in", 1842, 2667},
  };
  *out = WspChoices{};
  for (const auto& m : kMedia) out->media.push_back({m.name, WspMediaText(m.name, m.width, m.length), m.width, m.length});
  out->defaultMedia = 0;
  out->resolutions = {{300, 300}, {150, 150}, {600, 600}};
  out->maxCopies = 1;  // one file holds one copy
  out->landscape = true;
}

WspFileJob* WspFileJobStart(const GdiJobSettings& settings) {
  std::string output = settings.output;
  if (output.empty()) {
    // No file named (a caller that asks for none): the document goes to the
    // user's home folder under its title.
    const char* home = std::getenv("HOME");
    std::string homeFolder;
    if (!home || !*home || !kernel::ProgramPath(home, &homeFolder)) homeFolder = "/tmp";
    std::string name = settings.title.empty() ? "Untitled" : settings.title;
    for (char& c : name)
      if (c == '/' || static_cast<unsigned char>(c) < 0x20) c = '_';
    std::string base = homeFolder + "/" + name;
    const bool pdf = !WspGhostscriptPath().empty();
    output = base + (pdf ? ".pdf" : ".ps");
    for (int i = 2; access(kernel::HostPath(output.c_str()).c_str(), F_OK) == 0 && i < 1000; ++i)
      output = base + " (" + std::to_string(i) + ")" + (pdf ? ".pdf" : ".ps");
  }
  output = Absolute(output);
  if (output.empty()) return nullptr;
  auto* job = new WspFileJob;
  job->output = output;
  job->title = settings.title;
  // The file's extension picks the kind: PostScript for .ps and .eps, else
  // PDF when the converter is there.
  job->pdf = !EndsWithNoCase(output, ".ps") && !EndsWithNoCase(output, ".eps") && !WspGhostscriptPath().empty();
  return job;
}

bool WspFileJobWrite(WspFileJob* job, const char* bytes, size_t count) {
  if (!job->raw) {
    job->raw = true;
    if (count >= 2 && bytes[0] == '%' && bytes[1] == '%') {
      job->wrapped = true;
      job->bytes += kPostScriptStart;
    }
  }
  job->bytes.append(bytes, count);
  return true;
}

bool WspFileJobPage(WspFileJob* job, const GdiPageImage& page) {
  int before = job->pages.count();
  job->pages.Add(page);
  return job->pages.count() == before + 1;
}

bool WspConvertToPdf(const std::string& postScript, const std::string& pdf) {
  const std::string gs = WspGhostscriptPath();
  if (gs.empty() || pdf.empty() || pdf[0] != '/') return false;
  // The converter reads "%d" and the like in an output name as a page
  // number: a literal '%' is written twice.
  std::string name;
  for (char c : kernel::HostPath(pdf.c_str())) {
    name += c;
    if (c == '%') name += '%';
  }
  std::string outputArg = "-sOutputFile=" + name;
  std::string input = kernel::HostPath(postScript.c_str());
  const char* argv[] = {gs.c_str(),     "-q",           "-dSAFER",          "-dBATCH", "-dNOPAUSE",
                        "-sDEVICE=pdfwrite", outputArg.c_str(), "-f",      input.c_str(),
                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, gs.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  struct stat st;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && stat(kernel::HostPath(pdf.c_str()).c_str(), &st) == 0 && st.st_size > 0;
}

bool WspFileJobEnd(WspFileJob* job) {
  std::string document;
  if (job->raw) {
    document = job->bytes;
    if (job->wrapped) document += kPostScriptEnd;
  } else if (job->pages.count() > 0) {
    document = job->pages.Document(job->title);
  }
  // A document of no pages leaves no file.
  bool ok = true;
  if (document.empty()) {
  } else if (!job->pdf) {
    ok = WriteAll(job->output, document);
  } else {
    char temp[] = "/tmp/kinra-print-XXXXXX";
    int fd = mkstemp(temp);
    ok = fd >= 0;
    if (ok) {
      close(fd);
      ok = WriteAll(temp, document) && WspConvertToPdf(temp, job->output);
      unlink(temp);
    }
  }
  // A file half written is no document.
  if (!ok && !document.empty()) unlink(kernel::HostPath(job->output.c_str()).c_str());
  delete job;
  return ok;
}

void WspFileJobAbort(WspFileJob* job) { delete job; }
