// Test helpers: a recorder of error reports and a fixture that gives every
// test a fresh handle memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "suite/runtime/hmem.h"
#include "suite/runtime/rthooks.h"

struct RecordedReport {
  int error;
  std::string module;
  int line;
  bool hadMessage;
  BOOL flag;
};

// Installs itself as the error box while it lives.
class ReportRecorder {
 public:
  ReportRecorder() {
    current_ = this;
    RtHooks hooks = RtGetHooks();
    hooks.errorBox = &ReportRecorder::Record;
    RtSetHooks(&hooks);
  }
  ~ReportRecorder() {
    RtHooks hooks = RtGetHooks();
    hooks.errorBox = nullptr;
    RtSetHooks(&hooks);
    current_ = nullptr;
  }
  std::vector<RecordedReport> reports;

  // The error numbers reported so far, then forgets them.
  std::vector<int> Take() {
    std::vector<int> errors;
    for (const RecordedReport& r : reports) errors.push_back(r.error);
    reports.clear();
    return errors;
  }

 private:
  static int Record(int error, LPCSTR module, int line, LPCSTR message, BOOL flag) {
    if (current_) current_->reports.push_back({error, module ? module : "", line, message != nullptr, flag});
    return 1;
  }
  static inline ReportRecorder* current_ = nullptr;
};

// Each test starts on an untouched handle memory and leaves it so: the last
// HmExit frees whatever the test left.
class FreshHandleMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(HmIsInitialised());
    HmInit();
  }
  void TearDown() override {
    HmSetAllocHook(nullptr);
    HmExit();
  }
  ReportRecorder recorder;
};
