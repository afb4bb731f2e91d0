// The start the print manager's fuzz targets share: a configuration folder
// of the process's own (removed at exit), so halvoprn.ini is a file of the
// target's, and the resource texts answered by the target's own table.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzconfig.h"
#include "fuzz/fuzzinput.h"
#include "printman/pmini.h"
#include "suite/runtime/config.h"
#include "suite/runtime/rthooks.h"

struct PmFuzzIniSetup {
  FuzzConfigFolder folder;
  const std::string& dir = folder.dir;
  PmFuzzIniSetup(const char* tag, LPCSTR (*text)(UINT)) : folder(tag) {
    PmResetIniPath();
    if (!*PmGetIniPath()) std::abort();
    RtHooks hooks = RtGetHooks();
    hooks.loadString = text;
    RtSetHooks(&hooks);
  }
};

// The section and key names of the saved custom impositions and N-up
// layouts, as the resource library spells them, and the missing-key
// marker; empty for any other text.
inline LPCSTR PmFuzzLayoutText(UINT id) {
  switch (id) {
    case 12848: return "CustomImposition ";
    case 12849: return "Columns";
    case 12850: return "Rows";
    case 12851: return "FrontPages";
    case 12852: return "FrontRotations";
    case 12853: return "BackPages";
    case 12854: return "BackRotations";
    case 12855: return "HorizontalGap";
    case 12856: return "VerticalGap";
    case 12857: return "TwoSided";
    case 12859: return "NupLayout ";
    case 12860: return "Rows";
    case 12861: return "Columns";
    case 12862: return "HorizontalGap";
    case 12863: return "VerticalGap";
    case 12873: return "LeftMargin";
    case 12874: return "RightMargin";
    case 12875: return "TopMargin";
    case 12876: return "BottomMargin";
    case 12877: return "RepeatPage";
    case 12878: return "LabelLayout";
    case 12689: return "@@missing@@";
    default: return "";
  }
}
