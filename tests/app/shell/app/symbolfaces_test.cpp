// The installed face list the program's start-up builds holds the symbol
// faces of the machine (Standard Symbols PS and D050000L of the URW set) as
// symbol faces: counted as such, listed by a symbol-only listing that holds
// no text face, and still offered among the text faces as the list has
// every face.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appfixture.h"
#include "fontman/fmfaces.h"

namespace apptest {
namespace {

class SymbolFacesTest : public AppTest {};

BOOL Collect(const FaceInfo* info, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(info->faceName);
  return TRUE;
}

bool Has(const std::vector<std::string>& names, const char* name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

TEST_F(SymbolFacesTest, TheStartUpsFaceListCountsAndListsTheSymbolFaces) {
  CVexaApp app;
  ASSERT_TRUE(Start(app));
  std::vector<std::string> symbols, text;
  ASSERT_TRUE(FmForEachFace(Collect, &symbols, TRUE));
  ASSERT_TRUE(FmForEachFace(Collect, &text, FALSE));
  EXPECT_EQ(FmGetSymbolFaceCount(), static_cast<int>(symbols.size()));
  for (const char* face : {"Standard Symbols PS", "D050000L"}) {
    SCOPED_TRACE(face);
    EXPECT_TRUE(Has(symbols, face)) << "not listed as a symbol face";
    EXPECT_TRUE(Has(text, face)) << "no longer offered for text";
    const int index = FmFindFaceExact(face);
    ASSERT_GE(index, 0);
    FaceInfo info{};
    ASSERT_TRUE(FmGetFaceInfo(index, &info));
    EXPECT_NE(info.flags & FM_FI_SYMBOL, 0u);
  }
  for (const char* face : {"DejaVu Sans", "DejaVu Serif"}) EXPECT_FALSE(Has(symbols, face)) << face;
  Stop(app);
}

}  // namespace
}  // namespace apptest
