// A private print server for one test binary: a cupsd of its own with its
// configuration, spool and log in a temporary folder, listening only on a
// local socket that CUPS_SERVER names, with two queues on file: devices:
// a PostScript queue (the sample generic PostScript driver) and a raster
// queue (the sample 9-pin driver), each with the PPD the server makes of its
// driver and nothing added: documents reach the device file only through the
// server's own filters, as on a user's machine.
//
// Register it once per binary:
//   ::testing::AddGlobalTestEnvironment(new testsupport::CupsdEnvironment);
// and reach it through testsupport::Cupsd() (null when it could not start:
// skip then).  The server is stopped by its own process id at the end.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>

namespace testsupport {

class CupsdServer {
 public:
  static constexpr const char* kPostScriptQueue = "KinraPS";
  static constexpr const char* kRasterQueue = "KinraRaster";
  // Made only when a test asks (AddDriverlessQueue), and removed by it.
  static constexpr const char* kDriverlessQueue = "KinraIPP";

  // Starts the server and sets up the queues; false with the reason.
  bool Start(std::string* why);
  void Stop();

  const std::string& folder() const { return folder_; }
  const std::string& socket() const { return socket_; }
  // The file a queue's device writes.
  std::string OutputOf(const std::string& queue) const;
  // Runs a command with the server's environment; its exit status.
  int Run(const std::string& command) const;
  // Waits (at most 15 s) until a job is no longer pending or printing; its
  // final state (IPP job state 7 canceled, 8 aborted, 9 completed), 0 on
  // timeout.
  int WaitForJob(int job) const;
  // The newest job of a queue (of every state); 0 when it has none.
  int LastJob(const std::string& queue) const;
  // A driverless queue as the server makes one for an IPP Everywhere
  // printer: "-m everywhere" against a printer that describes itself over
  // IPP (a responder on a loopback port of this process, answering
  // Get-Printer-Attributes as such a printer does: PDF, PWG raster and JPEG,
  // Letter and A4, 300 dpi), the PPD the server makes of that answer, then
  // the queue's device turned to a file.  Its device receives PDF.  False
  // with the reason when the server makes no PPD.
  bool AddDriverlessQueue(std::string* why);
  // The pages the server's page log counts for a job (0 when it names none).
  int PagesLogged(int job) const;
  // Empties a queue's output file.
  void ClearOutput(const std::string& queue) const;

 private:
  bool AddQueue(const std::string& queue, const std::string& model, std::string* why);
  std::string folder_, socket_;
  pid_t pid_ = -1;
};

// The server of this binary; null when it is not running.
CupsdServer* Cupsd();

class CupsdEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace testsupport
