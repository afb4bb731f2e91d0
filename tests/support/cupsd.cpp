/*
 * Runs a private cupsd for a test binary and drives it through lpadmin and libcups.
 * CupsdEnvironment::SetUp creates the server and publishes it through Current() only when Start
 * succeeds; Cupsd() then hands it to the tests until TearDown. Start lays out the folder, writes
 * the configuration, spawns the daemon and waits for it to answer before adding queues, so the
 * other calls need a successful Start first. Job queries run in this process and find the server
 * through the CUPS_SERVER variable that Start sets, while PPDs, logs and printed output are read
 * or emptied as files under folder_.
 */
#include "tests/support/cupsd.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <atomic>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// Returns a reference so that SetUp and TearDown can assign the pointer; it is non-null only
// between a successful SetUp and TearDown.
CupsdServer*& Current() {
  static CupsdServer* server = nullptr;
  return server;
}

bool WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

// A file that cannot be opened reads as an empty string. The callers rely on this: a PPD not yet
// made keeps the wait going, and an absent page log counts no pages.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The printer behind a driverless queue: it answers every IPP request on its
// loopback port with its description, as an IPP Everywhere printer answers
// Get-Printer-Attributes, until stopped.
class DescribingPrinter {
 public:
  // Stops the thread on the early returns of AddDriverlessQueue too; destroying a std::thread that
  // is still joinable would end the process.
  ~DescribingPrinter() { Stop(); }
  bool Start() {
    // Close-on-exec keeps the listening socket out of the lpadmin processes started while the
    // printer is up.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    // The port is left at zero, so the system picks a free one at bind and getsockname reads back
    // which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return false;
    port_ = ntohs(a.sin_port);
    // Started last, when fd_ and port_ are final, so the thread reads fd_ without a lock.
    thread_ = std::thread([this] { Serve(); });
    return true;
  }
  void Stop() {
    // The order matters: flag, join, then close, so that the descriptor is never closed under the
    // thread's poll. A second call finds nothing to join and fd_ at -1, and does nothing.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int port() const { return port_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 100 ms limit lets an idle loop see stop_ soon; a blocking accept would leave Stop
      // waiting in join.
      if (poll(&p, 1, 100) <= 0) continue;
      http_t* http = httpAcceptConnection(fd_, 1);
      if (!http) continue;
      Answer(http);
      httpClose(http);
    }
  }
  static void Answer(http_t* http) {
    // One connection may carry several requests, so the loop goes on until the client closes or
    // the read fails.
    for (;;) {
      char uri[1024];
      const http_state_t state = httpReadRequest(http, uri, sizeof uri);
      if (state == HTTP_STATE_ERROR || state == HTTP_STATE_WAITING) return;
      // Reads the header fields one after another; any status but CONTINUE means that they are
      // finished.
      while (httpUpdate(http) == HTTP_STATUS_CONTINUE) {
      }
      if (state != HTTP_STATE_POST) {
        httpSetField(http, HTTP_FIELD_CONTENT_LENGTH, "0");
        httpWriteResponse(http, HTTP_STATUS_NOT_FOUND);
        continue;
      }
      ipp_t* request = ippNew();
      ipp_state_t read;
      while ((read = ippRead(http, request)) != IPP_STATE_DATA)
        if (read == IPP_STATE_ERROR) break;
      // The response takes its version and request id from the request, which the client checks,
      // so it is made after the request is read.
      ipp_t* response = ippNewResponse(request);
      ippSetStatusCode(response, IPP_STATUS_OK);
      Describe(response);
      httpClearFields(http);
      httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
      // The length has to be set before the header is written: on a connection kept open it tells
      // the client where the body ends.
      httpSetLength(http, size_t(ippLength(response)));
      httpWriteResponse(http, HTTP_STATUS_OK);
      ippWrite(http, response);
      ippDelete(request);
      ippDelete(response);
    }
  }
  // The attributes are the same whatever the request asks for. The counts given to ippAddStrings
  // are written by hand: a fourth format in the array also needs the 3 changed to 4.
  static void Describe(ipp_t* r) {
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-make-and-model", nullptr, "Kinra Driverless Printer");
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "KinraIPP");
    const char* formats[] = {"application/pdf", "image/pwg-raster", "image/jpeg"};
    ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-supported", 3, nullptr, formats);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_MIMETYPE, "document-format-default", nullptr, "application/pdf");
    const char* media[] = {"na_letter_8.5x11in", "iso_a4_210x297mm"};
    ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-supported", 2, nullptr, media);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "media-default", nullptr, "na_letter_8.5x11in");
    ippAddResolution(r, IPP_TAG_PRINTER, "pwg-raster-document-resolution-supported", IPP_RES_PER_INCH, 300, 300);
    const char* types[] = {"srgb_8", "sgray_8"};
    ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "pwg-raster-document-type-supported", 2, nullptr, types);
    const char* colors[] = {"color", "monochrome"};
    ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-color-mode-supported", 2, nullptr, colors);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-color-mode-default", nullptr, "color");
    ippAddBoolean(r, IPP_TAG_PRINTER, "color-supported", 1);
    ippAddInteger(r, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippAddString(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-state-reasons", nullptr, "none");
    const char* versions[] = {"1.1", "2.0"};
    ippAddStrings(r, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "ipp-versions-supported", 2, nullptr, versions);
  }

  int fd_ = -1;
  int port_ = 0;
  // Written by the thread that calls Stop and read by the serving thread, hence atomic.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

CupsdServer* Cupsd() { return Current(); }

bool CupsdServer::AddDriverlessQueue(std::string* why) {
  // A local object, so the responder lives no longer than this call; it must outlast the wait for
  // the PPD below.
  DescribingPrinter printer;
  if (!printer.Start()) {
    *why = "no loopback port for the driverless printer";
    return false;
  }
  const std::string queue = kDriverlessQueue;
  const std::string uri = "ipp://127.0.0.1:" + std::to_string(printer.port()) + "/ipp/print";
  if (Run("lpadmin -p " + queue + " -E -v " + uri + " -m everywhere") != 0) {
    *why = "lpadmin could not add " + queue + " for " + uri;
    return false;
  }
  // The server makes the PPD from the printer's answer after lpadmin ends.
  const std::string ppd = folder_ + "/ppd/" + queue + ".ppd";
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // Looks for a filter line rather than for the file itself, so a PPD that is absent or has no
  // such line yet keeps the loop waiting.
  while (ReadText(ppd).find("*cupsFilter2:") == std::string::npos) {
    if (std::chrono::steady_clock::now() > until) {
      *why = "the server made no PPD for " + queue + ": " + ReadText(folder_ + "/log/error_log");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  printer.Stop();
  // Given without -m, lpadmin changes only the device and leaves the PPD just made in place.
  if (Run("lpadmin -p " + queue + " -v file:" + OutputOf(queue)) != 0) {
    *why = "lpadmin could not put " + queue + " on a file";
    return false;
  }
  return true;
}

std::string CupsdServer::OutputOf(const std::string& queue) const { return folder_ + "/out/" + queue + ".prn"; }

// The command goes through the shell as it stands, so callers quote its arguments themselves. Its
// output is appended to commands.log in the folder; -1 means that the shell did not exit normally.
int CupsdServer::Run(const std::string& command) const {
  std::string line = "CUPS_SERVER='" + socket_ + "' " + command + " >>'" + folder_ + "/commands.log' 2>&1";
  int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Truncating keeps the file with its owner and mode, and does not create one that is missing.
void CupsdServer::ClearOutput(const std::string& queue) const { truncate(OutputOf(queue).c_str(), 0); }

int CupsdServer::WaitForJob(int job) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < until) {
    cups_job_t* jobs = nullptr;
    // Asks for all jobs, because a finished job drops out of the default list of active ones.
    int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int state = -1;
    for (int i = 0; i < n; ++i)
      if (jobs[i].id == job) state = jobs[i].state;
    cupsFreeJobs(n, jobs);
    // States below 7 (pending, held, processing, stopped) and -1, for a job not in the list, keep
    // waiting until the time is up.
    if (state >= IPP_JSTATE_CANCELED) return state;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return 0;
}

int CupsdServer::LastJob(const std::string& queue) const {
  cups_job_t* jobs = nullptr;
  int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  int last = 0;
  // The newest job is the one with the highest id, whatever the order of the list: ids 3, 5, 4
  // give 5. A failed query returns a negative count, which skips the loop and gives 0.
  for (int i = 0; i < n; ++i) last = jobs[i].id > last ? jobs[i].id : last;
  cupsFreeJobs(n, jobs);
  return last;
}

bool CupsdServer::AddQueue(const std::string& queue, const std::string& model, std::string* why) {
  // The driver's PPD as the server makes it, with the server's own filters:
  // a document reaches the device only through what a stock queue runs.
  if (Run("lpadmin -p " + queue + " -E -v file:" + OutputOf(queue) + " -m " + model) != 0) {
    *why = "lpadmin could not add " + queue + " with " + model;
    return false;
  }
  return true;
}

int CupsdServer::PagesLogged(int job) const {
  // "queue user job date-time page copies ..." for every page a filter
  // reported, or "... total N ..." once for the whole job.
  std::istringstream log(ReadText(folder_ + "/log/page_log"));
  std::string line;
  // The total starts at -1 so that a logged total of 0 still wins over the count of lines. Lines
  // for pages 1 and 2 give 2; a line "total 5" gives 5.
  int pages = 0, total = -1;
  while (std::getline(log, line)) {
    std::istringstream fields(line);
    std::string queue, user, date, time, page;
    int id = 0;
    // The bracketed date holds a space before its zone, so it is read as two words, date and time,
    // to reach the page field.
    if (!(fields >> queue >> user >> id >> date >> time >> page) || id != job) continue;
    if (page == "total") {
      int n = 0;
      if (fields >> n) total = n;
    } else {
      ++pages;
    }
  }
  return total >= 0 ? total : pages;
}

// After a failure the folder and the process may remain; the caller must call Stop, as SetUp does.
bool CupsdServer::Start(std::string* why) {
  if (access("/usr/sbin/cupsd", X_OK) != 0) {
    *why = "no cupsd";
    return false;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp && *tmp ? tmp : "/tmp";
  std::string pattern = base + "/kinra-cupsd-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a zero
  // byte.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) {
    *why = "no temporary folder";
    return false;
  }
  folder_ = name.data();
  // The filters run as the server's own user: they must reach the spool.
  chmod(folder_.c_str(), 0755);
  for (const char* sub : {"/spool", "/cache", "/state", "/log", "/ppd", "/out"}) mkdir((folder_ + sub).c_str(), 0755);
  socket_ = folder_ + "/cups.sock";
  // The policy names no login or required user for any operation, which lets lpadmin work without
  // a password.
  std::string conf = "Listen " + socket_ +
                     "\nLogLevel warn\nDefaultAuthType None\nWebInterface No\nBrowsing No\n"
                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
  // FileDevice allows the file: devices that the queues print to.
  std::string files = "FileDevice Yes\nServerRoot " + folder_ + "\nRequestRoot " + folder_ + "/spool\nCacheDir " +
                      folder_ + "/cache\nStateDir " + folder_ + "/state\nTempDir " + folder_ + "/spool\nErrorLog " +
                      folder_ + "/log/error_log\nAccessLog " + folder_ + "/log/access_log\nPageLog " + folder_ +
                      "/log/page_log\n";
  if (!WriteText(folder_ + "/cupsd.conf", conf) || !WriteText(folder_ + "/cups-files.conf", files)) {
    *why = "cannot write the configuration";
    return false;
  }
  std::string c = folder_ + "/cupsd.conf", s = folder_ + "/cups-files.conf";
  // With -f the daemon stays in the foreground, so pid_ is the server itself and Stop can signal
  // and reap it. The strings c and s must live until the spawn, as argv points into them.
  const char* argv[] = {"/usr/sbin/cupsd", "-f", "-c", c.c_str(), "-s", s.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string log = folder_ + "/log/cupsd.out";
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Comes after the open of descriptor 1, so that errors go to the same log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // After a failed spawn the value of pid_ is unspecified; -1 keeps Stop from signalling some
    // other process.
    pid_ = -1;
    *why = "cupsd did not start";
    return false;
  }
  setenv("CUPS_SERVER", socket_.c_str(), 1);
  // Ready once it answers on its socket.
  bool up = false;
  // Up to 200 tries with 50 ms between them, about 10 seconds of pauses, plus the time that the
  // connection attempts take.
  for (int i = 0; i < 200 && !up; ++i) {
    if (http_t* http = httpConnect2(socket_.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 1000, nullptr)) {
      httpClose(http);
      up = true;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!up) {
    *why = "cupsd did not answer: " + ReadText(log);
    return false;
  }
  if (!AddQueue(kPostScriptQueue, "drv:///sample.drv/generic.ppd", why) ||
      !AddQueue(kRasterQueue, "drv:///sample.drv/epson9.ppd", why))
    return false;
  if (Run(std::string("lpadmin -d ") + kPostScriptQueue) != 0) {
    *why = "no default queue";
    return false;
  }
  return true;
}

// Fits a server that started only in part: each half checks its own field and resets it, so a
// second call does nothing. The server is reaped before the folder goes, so it no longer writes
// there.
void CupsdServer::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (!folder_.empty()) {
    std::string command = "rm -rf '" + folder_ + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cupsd: %s stays\n", folder_.c_str());
    folder_.clear();
  }
}

void CupsdEnvironment::SetUp() {
  auto* server = new CupsdServer;
  std::string why;
  if (server->Start(&why)) {
    Current() = server;
  } else {
    std::fprintf(stderr, "private cupsd: %s\n", why.c_str());
    // Deleting alone would leave the process and the folder behind, since CupsdServer has no
    // destructor that stops it.
    server->Stop();
    delete server;
  }
}

void CupsdEnvironment::TearDown() {
  if (CupsdServer* server = Current()) {
    server->Stop();
    delete server;
    Current() = nullptr;
  }
}

}  // namespace testsupport
