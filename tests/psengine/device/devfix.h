// A PostScript device (type 15) on a print-file job: the device's text for
// a sequence of calls, and the text the engine's writers give for the same
// objects on a job of their own (to compare the device's objects with).
#pragma once

#include <cstdlib>
#include <functional>
#include <string>

#include "psengine/psdevice.h"
#include "tests/psengine/objects/objfix.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

class DeviceTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    if (HasFatalFailure()) return;
    PsRegisterDevice();
  }
  void TearDown() override {
    DestroyDevice();
    UdxRegisterBackEnd(UDX_DEVICE_POSTSCRIPT, nullptr);
    ObjectTest::TearDown();
  }

  // A device on a new print-file job; the job's device is its handle.
  UdxPostScriptDevice* MakeDevice(PrintJob* job = nullptr) {
    if (!job) job = FileJob();
    handle_ = UdxCreateDevice(UDX_DEVICE_POSTSCRIPT, job);
    if (!handle_) return nullptr;
    job->device = handle_;
    return dynamic_cast<UdxPostScriptDevice*>(handle_->FindLast());
  }
  void DestroyDevice() {
    if (handle_) UdxDestroyDevice(handle_);
    if (job_) job_->device = nullptr;
    handle_ = nullptr;
  }
  // What the calls write, on a device of their own.
  std::string DeviceText(const std::function<void(UdxPostScriptDevice*)>& calls) {
    UdxPostScriptDevice* device = MakeDevice();
    if (!device) return "(no device)";
    calls(device);
    DestroyDevice();
    return Output();
  }

  // What the engine's writers give for the calls, on a scratch job.
  std::string Written(const std::function<void(PrintJob*)>& calls) {
    PrintJob* scratch = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
    PrintJobInit(scratch);
    scratch->jobOptions = (scratch->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSFILE;
    PrintFile file(ConfigFile("reference.ps"));
    scratch->output = file.handle();
    Letter(scratch);
    PrintJobCreateEngine(scratch);
    PsLockDocumentLists(scratch);
    calls(scratch);
    PsUnlockDocumentLists(scratch);
    PrintJobDestroy(scratch);
    return file.Text();
  }

  UdxDeviceHandle* handle_ = nullptr;
};
