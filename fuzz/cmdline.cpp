// The command line as the application reads it: any text splits into
// arguments without reading past it, arguments joined the way AfxWinMain
// joins them split back into the same list, and the parsed record is
// consistent (a file to open names a file).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  line = line.c_str();  // the line ends at its first zero, as a C string does
  const std::vector<std::string> args = AfxSplitCommandLine(line.c_str());

  // Rejoined as AfxWinMain does (blank-holding or empty arguments quoted),
  // arguments without quotes come back unchanged.
  std::vector<std::string> plain;
  for (const std::string& a : args)
    if (a.find('"') == std::string::npos) plain.push_back(a);
  std::string joined;
  for (size_t i = 0; i < plain.size(); ++i) {
    if (i) joined += ' ';
    const std::string& a = plain[i];
    joined += (a.empty() || a.find_first_of(" \t") != std::string::npos) ? "\"" + a + "\"" : a;
  }
  if (AfxSplitCommandLine(joined.c_str()) != plain) std::abort();

  CWinApp app("fuzz");
  app.m_lpCmdLine = line.data();
  CCommandLineInfo info;
  app.ParseCommandLine(info);
  if (info.m_nShellCommand == CCommandLineInfo::FileOpen && info.m_strFileName.IsEmpty()) std::abort();
  if ((info.m_bRunEmbedded || info.m_bRunAutomated) && info.m_bShowSplash) std::abort();
  return 0;
}
