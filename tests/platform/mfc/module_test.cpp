#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/resource/resformat.h"
#include "tests/support/builtlib.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A resource module holding the given texts, loaded for the test's life;
// the framework's handles are put back afterwards.
class TextModule {
 public:
  explicit TextModule(const std::vector<resfile::Item>& texts) : lib_(texts, "texts.dll") {}
  ~TextModule() {
    AfxSetResourceHandle(nullptr);
    AfxSetInstanceHandle(nullptr);
  }
  HINSTANCE handle() const { return lib_.module(); }

 private:
  testsupport::BuiltLibrary lib_;
};

}  // namespace

TEST(Module, HandlesFallBackToTheProgram) {
  TextModule texts({{6, 1, 0, Bytes("x")}});
  HINSTANCE program = (HINSTANCE)GetModuleHandleA(nullptr);
  EXPECT_EQ(AfxGetInstanceHandle(), program);
  EXPECT_EQ(AfxGetResourceHandle(), program);
  AfxSetInstanceHandle(texts.handle());
  EXPECT_EQ(AfxGetInstanceHandle(), texts.handle());
  EXPECT_EQ(AfxGetResourceHandle(), texts.handle());  // follows the instance until set
  AfxSetInstanceHandle(nullptr);
  AfxSetResourceHandle(texts.handle());
  EXPECT_EQ(AfxGetInstanceHandle(), program);
  EXPECT_EQ(AfxGetResourceHandle(), texts.handle());
  AfxSetResourceHandle(nullptr);
  EXPECT_EQ(AfxGetResourceHandle(), program);
}

TEST(Module, CStringLoadsFromTheResourceHandle) {
  const std::string longText(1000, 'L');
  TextModule texts({{6, 10, 0, Bytes("ten")}, {6, 11, 0, Bytes(longText)}, {6, 12, 0, {}}, {6, 255, 0, Bytes(std::string(255, 'e'))}});
  ASSERT_EQ(g_cstringHooks.loadString, &AfxLoadStringResource);  // connected from the start
  AfxSetResourceHandle(texts.handle());
  struct Case {
    UINT id;
    BOOL found;
    std::string text;
  } cases[] = {
      {10, TRUE, "ten"},
      {11, TRUE, longText},  // longer than the first buffer
      {255, TRUE, std::string(255, 'e')},  // exactly fills the first buffer
      {12, TRUE, ""},  // an empty text is a text
      {13, FALSE, "before"},  // missing: the string stays
  };
  for (const Case& c : cases) {
    CString s("before");
    EXPECT_EQ(s.LoadString(c.id), c.found) << c.id;
    EXPECT_EQ(std::string((LPCSTR)s), c.text) << c.id;
  }
  CString byId(MAKEINTRESOURCEA(10));
  EXPECT_STREQ(byId, "ten");
  // The program's own module does not have them.
  AfxSetResourceHandle(nullptr);
  CString s("kept");
  EXPECT_FALSE(s.LoadString(10));
  EXPECT_STREQ(s, "kept");
}
