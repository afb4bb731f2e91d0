// The resources of the property and product classes are in the compiled
// resource library, each with its kind.
#include <gtest/gtest.h>

#include <string>

#include "platform/resource/libloader.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"
#include "tests/suite/ui/props/propsfixture.h"

namespace {

class PropsResources : public PropsTest {};

TEST_F(PropsResources, EachSampleHasItsKind) {
  struct Case {
    WORD id;
    LPCSTR type;
  };
  const Case cases[] = {{kPageAlpha, RT_DIALOG},      {kPageBeta, RT_DIALOG},
                        {kProductDialog, RT_DIALOG},  {kLayout, RT_DIALOG},
                        {kLayoutNoMarker, RT_DIALOG}, {kContextMenu, RT_MENU},
                        {kPageAlpha, MAKEINTRESOURCEA(0x1000)}, {kPageBeta, MAKEINTRESOURCEA(0x1000)},
                        {kProductDialog, MAKEINTRESOURCEA(0x1000)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_NE(FindResourceA(library_, MAKEINTRESOURCEA(c.id), c.type), nullptr);
  }
  // The help tables load whole, each with its ending pair.
  for (WORD id : {kPageAlpha, kPageBeta, kProductDialog}) {
    HGLOBAL res = nullptr;
    EXPECT_NE(RtLoadHelpIdTable(library_, id, &res), nullptr) << id;
    if (res) FreeResource(res);
  }
}

TEST_F(PropsResources, TheHelpTextsAreThere) {
  for (UINT id : {21831u, 21832u}) {
    char text[64] = {};
    EXPECT_GT(LoadStringA(library_, id, text, sizeof text), 0) << id;
  }
}

}  // namespace
