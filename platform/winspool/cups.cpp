// The print server's queues as the printer list, and printer documents as
// jobs on them.
#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <cups/pwg.h>

#include "platform/gdi/prndoc.h"
#include "platform/kernel/profile.h"
#include "platform/winspool/wspcups.h"

namespace {

struct State {
  std::mutex lock;
  bool have = false;  // a list is held
  bool answered = false;
  std::vector<GdiPrinter> list;
  std::chrono::steady_clock::time_point read;
  std::string profileWritten;  // the profile lines last written
};

State& S() {
  static auto* s = new State;
  return *s;
}

constexpr std::chrono::seconds kHold(2);

bool Answered() { return cupsLastError() < IPP_STATUS_ERROR_BAD_REQUEST; }

// The queue's PPD text; empty when it has none.  *changed gets its last
// change as the server gives it (0 when it does not say).
std::string FetchPpd(http_t* http, const char* queue, int64_t* changed) {
  *changed = 0;
  char path[] = "/tmp/kinra-ppd-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return std::string();
  unlink(path);
  std::string resource = std::string("/printers/") + queue + ".ppd";
  std::string text;
  if (cupsGetFd(http, resource.c_str(), fd) == HTTP_STATUS_OK && lseek(fd, 0, SEEK_SET) == 0) {
    const char* modified = httpGetField(http, HTTP_FIELD_LAST_MODIFIED);
    if (modified && *modified) *changed = static_cast<int64_t>(httpGetDateTime(modified));
    char buffer[8192];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() < (16u << 20)) text.append(buffer, n);
  }
  close(fd);
  return text;
}

// Whether the destination lists application/postscript among its formats.
bool ListsPostScript(http_t* http, cups_dest_t* dest) {
  cups_dinfo_t* info = cupsCopyDestInfo(http, dest);
  if (!info) return false;
  bool found = false;
  if (ipp_attribute_t* formats = cupsFindDestSupported(http, dest, info, "document-format"))
    for (int i = 0, n = ippGetCount(formats); i < n && !found; ++i) {
      const char* f = ippGetString(formats, i, nullptr);
      found = f && std::string(f) == "application/postscript";
    }
  cupsFreeDestInfo(info);
  return found;
}

std::string Option(cups_dest_t* dest, const char* name) {
  const char* v = cupsGetOption(name, dest->num_options, dest->options);
  return v ? v : "";
}

// The server's printers; false when none answers.
bool ReadServer(std::vector<GdiPrinter>* list, std::string* defaultName) {
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!http) return false;
  cups_dest_t* dests = nullptr;
  int count = cupsGetDests2(http, &dests);
  bool answered = Answered();
  for (int i = 0; answered && i < count; ++i) {
    cups_dest_t* d = &dests[i];
    if (d->instance || !d->name) continue;
    GdiPrinter p;
    p.name = d->name;
    p.port = d->name;
    p.driverName = WspDriverName(Option(d, "printer-make-and-model"));
    p.driverPath = "/cups/drivers/" + p.driverName + ".ppd";
    p.comment = Option(d, "printer-info");
    p.location = Option(d, "printer-location");
    p.spooled = true;
    WspPpd ppd;
    int64_t ppdChanged = 0;
    const std::string ppdText = FetchPpd(http, d->name, &ppdChanged);
    // The PPD stands for the driver file: its size, and its last change (the
    // queue's last state change when the server does not date it).
    if (!ppdText.empty()) {
      p.driverFileSize = ppdText.size();
      if (!ppdChanged) ppdChanged = std::atoll(Option(d, "printer-state-change-time").c_str());
      p.driverFileTime = ppdChanged;
    }
    if (WspParsePpd(ppdText, &ppd)) {
      WspApplyPpd(ppd, &p);
      p.postScript = WspPpdIsPostScript(ppd);
    } else {
      p.postScript = ListsPostScript(http, d);
    }
    if (d->is_default) *defaultName = p.name;
    list->push_back(p);
  }
  if (answered && defaultName->empty())
    if (const char* named = cupsGetDefault2(http)) *defaultName = named;
  // The default destination leads the list: the print dialog and the
  // default printer's callers take the first printer.
  auto chosen = std::find_if(list->begin(), list->end(), [&](const GdiPrinter& q) { return q.name == *defaultName; });
  if (chosen != list->end()) std::rotate(list->begin(), chosen, chosen + 1);
  cupsFreeDests(count, dests);
  httpClose(http);
  return answered;
}

// The system profile's printer lines for the server's list.
void WriteProfile(State& s, const std::string& defaultName) {
  std::string lines = defaultName;
  for (const GdiPrinter& p : s.list) lines += "|" + p.name + "=" + p.driverName + "," + p.port;
  if (lines == s.profileWritten) return;
  s.profileWritten = lines;
  WriteProfileStringA("Devices", nullptr, nullptr);
  std::string device;
  for (const GdiPrinter& p : s.list) {
    WriteProfileStringA("Devices", p.name.c_str(), (p.driverName + "," + p.port).c_str());
    if (p.name == defaultName) device = p.name + "," + p.driverName + "," + p.port;
  }
  WriteProfileStringA("Windows", "device", device.empty() ? nullptr : device.c_str());
}

bool Printers(std::vector<GdiPrinter>* list) {
  State& s = S();
  std::lock_guard<std::mutex> guard(s.lock);
  auto now = std::chrono::steady_clock::now();
  if (!s.have || now - s.read >= kHold) {
    std::vector<GdiPrinter> fresh;
    std::string defaultName;
    s.answered = ReadServer(&fresh, &defaultName);
    s.list = s.answered ? fresh : std::vector<GdiPrinter>();
    s.have = true;
    s.read = now;
    if (s.answered) WriteProfile(s, defaultName);
  }
  if (!s.answered) return false;
  *list = s.list;
  return true;
}

bool QueueState(const std::string& name, DWORD* status, DWORD* jobs) {
  if (WspIsFilePrinter(name)) {
    *status = 0;
    *jobs = 0;
    return true;
  }
  http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  if (!http) return false;
  bool ok = false;
  if (cups_dest_t* d = cupsGetNamedDest(http, name.c_str(), nullptr)) {
    long state = std::strtol(Option(d, "printer-state").c_str(), nullptr, 10);
    *status = WspStatusBits(static_cast<int>(std::clamp(state, 0L, 9L)), Option(d, "printer-state-reasons"));
    cups_job_t* list = nullptr;
    int n = cupsGetJobs2(http, &list, name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    *jobs = n > 0 ? static_cast<DWORD>(n) : 0;
    cupsFreeJobs(n, list);
    cupsFreeDests(1, d);
    ok = true;
  }
  httpClose(http);
  return ok;
}

// A job: its own connection, so a document streams while other requests go
// on the default one.
struct Job {
  WspFileJob* file = nullptr;  // a document of the file printer
  http_t* http = nullptr;
  std::string printer;
  int id = 0;
  bool documentOpen = false;
  bool failed = false;
  int documents = 0;
  bool postScript = false;  // the queue's printer takes PostScript
  bool wrapped = false;     // the data document was given the file's first and last lines
  std::string title;
  GdiPostScriptPages pages;  // the pages' pictures, streamed as one PostScript document
  bool pagesOpen = false;    // that document is the open one
};

// What a printer driver adds around the PostScript an application passes
// through: the server's filters (and a printer that meets a job without its
// "%!" line) take PostScript that does not start with it for text.
const char kPostScriptStart[] = "%!PS-Adobe-3.0\r\n";
const char kPostScriptEnd[] = "%%EOF\r\n";

// Every document goes with its own type, so that the queue's filters make
// of it what its printer takes: PostScript for the pages and for pass-through
// PostScript; raw only for pass-through bytes to a queue whose printer does
// not take PostScript (they are then its own language).
bool StartDocument(Job* job, const char* name, const char* format) {
  if (job->failed) return false;
  if (cupsStartDocument(job->http, job->printer.c_str(), job->id, name, format, 0) != HTTP_STATUS_CONTINUE) {
    job->failed = true;
    return false;
  }
  job->documentOpen = true;
  ++job->documents;
  return true;
}

bool Send(Job* job, const std::string& bytes) {
  if (!job->failed && !bytes.empty() &&
      cupsWriteRequestData(job->http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE)
    job->failed = true;
  return !job->failed;
}

bool FinishDocument(Job* job) {
  if (!job->documentOpen) return !job->failed;
  if (job->pagesOpen) {
    // The pages' document ends with its page count.
    job->pagesOpen = false;
    Send(job, job->pages.Trailer());
  }
  job->documentOpen = false;
  if (cupsFinishDocument(job->http, job->printer.c_str()) >= IPP_STATUS_ERROR_BAD_REQUEST) job->failed = true;
  return !job->failed;
}

int gFileJobs = 0;

void* JobStart(const GdiJobSettings& settings, int* number) {
  const std::string& printer = settings.printer;
  const std::string& title = settings.title;
  auto* job = new Job;
  job->printer = printer;
  if (WspIsFilePrinter(printer)) {
    job->file = WspFileJobStart(settings);
    if (!job->file) {
      delete job;
      return nullptr;
    }
    *number = ++gFileJobs;
    return job;
  }
  // What the DEVMODE asks goes with the job: the queue's filters and device
  // make the copies and take the media.
  cups_option_t* options = nullptr;
  int count = 0;
  if (settings.copies > 1) {
    count = cupsAddOption("copies", std::to_string(settings.copies).c_str(), count, &options);
    count = cupsAddOption("multiple-document-handling",
                          settings.collate ? "separate-documents-collated-copies" : "separate-documents-uncollated-copies",
                          count, &options);
  }
  count = cupsAddOption("collate", settings.collate ? "true" : "false", count, &options);
  std::string media = WspJobMedia(settings);
  if (!media.empty()) count = cupsAddOption("media", media.c_str(), count, &options);
  job->http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
  if (job->http)
    job->id = cupsCreateJob(job->http, printer.c_str(), title.empty() ? "Untitled" : title.c_str(), count, options);
  cupsFreeOptions(count, options);
  if (job->id <= 0) {
    if (job->http) httpClose(job->http);
    delete job;
    return nullptr;
  }
  GdiPrinter entry;
  job->postScript = GdiFindPrinter(printer, &entry) && entry.postScript;
  job->title = title.empty() ? "Untitled" : title;
  *number = job->id;
  return job;
}

bool JobWrite(void* handle, const char* bytes, size_t count) {
  auto* job = static_cast<Job*>(handle);
  if (job->file) return WspFileJobWrite(job->file, bytes, count);
  if (job->pagesOpen && !FinishDocument(job)) return false;
  if (!job->documentOpen) {
    if (!StartDocument(job, "data", job->postScript ? CUPS_FORMAT_POSTSCRIPT : CUPS_FORMAT_RAW)) return false;
    // PostScript that starts with a structuring comment, not with its own
    // "%!" line: a job framed to sit inside a driver's document.
    if (job->postScript && count >= 2 && bytes[0] == '%' && bytes[1] == '%') {
      job->wrapped = true;
      if (cupsWriteRequestData(job->http, kPostScriptStart, sizeof kPostScriptStart - 1) != HTTP_STATUS_CONTINUE)
        job->failed = true;
    }
  }
  if (!job->failed && cupsWriteRequestData(job->http, bytes, count) != HTTP_STATUS_CONTINUE) job->failed = true;
  return !job->failed;
}

bool JobPage(void* handle, const GdiPageImage& page) {
  auto* job = static_cast<Job*>(handle);
  if (job->file) return WspFileJobPage(job->file, page);
  // The pages are one PostScript document, each page its picture at the
  // page's resolution on a sheet of its size, so that the picture keeps its
  // place and scale whatever the queue's filters make of it.
  if (!job->pagesOpen) {
    if (!FinishDocument(job) || !StartDocument(job, "pages", CUPS_FORMAT_POSTSCRIPT)) return false;
    job->pages = GdiPostScriptPages();  // a document of its own, with its own comments
    job->pagesOpen = true;
  }
  const int before = job->pages.count();
  job->pages.Add(page);
  if (job->pages.count() != before + 1) return false;
  return Send(job, job->pages.TakeStream(job->title));
}

// Every document went with "not the last": the job is closed on its own.
bool CloseJob(Job* job) {
  ipp_t* request = ippNewRequest(IPP_OP_CLOSE_JOB);
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   job->printer.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job->id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippDelete(cupsDoRequest(job->http, request, "/jobs/"));
  return Answered();
}

void Finish(Job* job) {
  httpClose(job->http);
  delete job;
}

bool JobEnd(void* handle) {
  auto* job = static_cast<Job*>(handle);
  if (job->file) {
    bool ok = WspFileJobEnd(job->file);
    delete job;
    return ok;
  }
  if (job->wrapped && job->documentOpen && !job->failed &&
      cupsWriteRequestData(job->http, kPostScriptEnd, sizeof kPostScriptEnd - 1) != HTTP_STATUS_CONTINUE)
    job->failed = true;
  bool ok = FinishDocument(job);
  if (ok && job->documents == 0) {
    // Nothing printed: an empty job would stay open on the queue.
    cupsCancelJob2(job->http, job->printer.c_str(), job->id, 0);
  } else if (ok) {
    ok = CloseJob(job);
  } else {
    cupsCancelJob2(job->http, job->printer.c_str(), job->id, 0);
  }
  Finish(job);
  return ok;
}

void JobAbort(void* handle) {
  auto* job = static_cast<Job*>(handle);
  if (job->file) {
    WspFileJobAbort(job->file);
    delete job;
    return;
  }
  // A document still streaming is given up with its connection; the job is
  // cancelled on the default one.
  httpClose(job->http);
  job->http = nullptr;
  cupsCancelJob(job->printer.c_str(), job->id);
  delete job;
}

const GdiSpoolHooks kHooks = {Printers, QueueState, JobStart, JobWrite, JobPage, JobEnd, JobAbort};

}  // namespace

std::string WspJobMedia(const GdiJobSettings& job) {
  if (!job.formName.empty()) return job.formName;
  if (job.paperWidth > 0 && job.paperLength > 0)
    if (pwg_media_t* m = pwgMediaForSize(job.paperWidth * 10, job.paperLength * 10)) return m->pwg;
  static const struct {
    int code;
    const char* name;
  } kCodes[] = {{1, "na_letter_8.5x11in"}, {3, "na_ledger_11x17in"},  {5, "na_legal_8.5x14in"},
                {7, "na_executive_7.25x10.5in"}, {8, "iso_a3_297x420mm"}, {9, "iso_a4_210x297mm"},
                {11, "iso_a5_148x210mm"}, {13, "jis_b5_182x257mm"}, {20, "na_number-10_4.125x9.5in"},
                {27, "iso_dl_110x220mm"}, {28, "iso_c5_162x229mm"}};
  for (const auto& c : kCodes)
    if (c.code == job.paperSize) return c.name;
  return std::string();
}

bool WspConnectCups() {
  GdiSetSpoolHooks(&kHooks);
  GdiSetOwnPrinters({WspFilePrinter()});
  WspRefreshPrinters();
  std::vector<GdiPrinter> list;
  return Printers(&list);
}

void WspDisconnectCups() {
  if (GdiGetSpoolHooks() == &kHooks) {
    GdiSetSpoolHooks(nullptr);
    GdiSetOwnPrinters({});
  }
  WspRefreshPrinters();
}

void WspRefreshPrinters() {
  std::lock_guard<std::mutex> guard(S().lock);
  S().have = false;
  S().profileWritten.clear();
}
