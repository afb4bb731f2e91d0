// Print jobs through the whole loop: the PostScript engine's test start
// (procedure set and library in the configuration's folders) and requests
// whose page callback records which pages were drawn and in which pass
// (resource pass or printing).
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/prndoc.h"
#include "printman/loop/pmcombined.h"
#include "printman/loop/pmprint.h"
#include "printman/loop/pmroute.h"
#include "platform/user/dialog.h"
#include "printman/pmprintdlg.h"
#include "printman/pmpages.h"
#include "printman/pmprogress.h"
#include "printman/psemit.h"
#include "printman/reslist.h"
#include "tests/psengine/psfix.h"

class LoopTest : public PsTest {
 protected:
  void SetUp() override {
    PsTest::SetUp();
    if (HasFatalFailure()) return;
    GdiClearDocumentLog();
    current_ = this;
  }
  void TearDown() override {
    for (PrintRequest* r : requests_) PmDestroyRequest(r);
    requests_.clear();
    file_.reset();
    current_ = nullptr;
    PsTest::TearDown();
  }

  // One call of the page callback: the page, and whether it came while the
  // job's document was open (printing) or before (the resource pass).
  struct Call {
    int page;
    bool printing;
  };

  static int Draw(void*, void*, int page, int, PrintRequest* request) {
    LoopTest* t = current_;
    PrintJob* job = request ? request->job : nullptr;
    bool printing = job && PmJobIsStarted(job);
    t->calls_.push_back(Call{page, printing});
    if (!printing && job && job->engine && t->inks_) {
      // The resource pass: the page uses the four process inks.
      for (int i = 0; i < 4; ++i) {
        ColourRecord c = Cmyk(i == 0 ? 100 : 0, i == 1 ? 100 : 0, i == 2 ? 100 : 0, i == 3 ? 100 : 0);
        ResListAddColourPlate(job->engine->plateList, &c, nullptr, nullptr);
      }
    }
    if (!printing && job && job->engine && t->pageInks_) {
      // The resource pass: the inks this page uses.
      for (ColourRecord c : t->pageInks_(page)) ResListAddColourPlate(job->engine->plateList, &c, nullptr, nullptr);
    }
    if (t->during_) t->during_(job, printing);
    return 0;
  }

  // A request of `pages` letter pages; printed into the print file (route
  // 2) unless the default printer takes it.
  PrintRequest* Request(int pages, bool toClientFile = true) {
    PrintRequest* r = PmCreateRequest();
    requests_.push_back(r);
    r->alreadyPrepared = 0;
    r->pageCallback = Draw;
    r->pageCount = pages;
    r->firstPage = 1;
    r->lastPage = pages;
    r->pageRect = PsRect{-1079500, 1397000, 1079500, -1397000};
    r->layoutKind = 1;
    r->rows = r->columns = 1;
    r->title = title_;
    r->documentName = document_;
    if (toClientFile) {
      file_ = std::make_unique<PrintFile>(ConfigFile("job.ps"));
      r->psToClientFile = 1;
      r->clientFile = file_->handle();
    }
    return r;
  }
  std::string FileText() { return file_ ? file_->Text() : std::string(); }
  std::vector<int> Printed() const {
    std::vector<int> pages;
    for (const Call& c : calls_)
      if (c.printing) pages.push_back(c.page);
    return pages;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  static LoopTest* current_;
  std::vector<Call> calls_;
  bool inks_ = false;
  std::function<void(PrintJob*, bool)> during_;
  std::function<std::vector<ColourRecord>(int page)> pageInks_;
  std::vector<PrintRequest*> requests_;
  char title_[16] = "Poster";
  char document_[32] = "C:\\DOCS\\POSTER.DRW";
};

inline LoopTest* LoopTest::current_ = nullptr;
