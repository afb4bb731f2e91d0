// PostScript texture fills through the program's connection of the
// procedure library: written with the procedure's name, played back with
// the atom the library gives that name, in all four variants.
#include "bmx/bmxpsproclib.h"
#include "tests/bmx/roundtrip.h"
#include "platform/resource/libloader.h"
#include "suite/runtime/reslib.h"

namespace {

class ProcLibRoundTrip : public RoundTrip {
 protected:
  void SetUp() override {
    RoundTrip::SetUp();
    if (HasFatalFailure()) return;
    // The library's file name is a resource string.
    resources_ = LoadLibraryA(testsupport::ResourceFile());
    ASSERT_NE(resources_, nullptr);
    RtSetResourceInstance(resources_);
    char folder[MAX_PATH];
    CfgGetCustomDir(folder, sizeof folder);
    testsupport::WriteFileBytes(std::string(folder) + "halvops.lib",
                                "%@F\n/Dots { % Dot pattern, 2, Size=10, Gap=20\n  pop pop\n} bind def\n"
                                "%@S\n/Dots { % Dot screen, 0\n  pop\n} bind def\n");
    PsProcLibStartup();
    PsProcLibResetForTests();
    BmxConnectPsProcLib();
  }
  void TearDown() override {
    BmxSetPsProcLibHooks(nullptr);
    PsProcLibShutdown();
    PsProcLibResetForTests();
    RtSetResourceInstance(nullptr);
    if (resources_) FreeLibrary(resources_);
    RoundTrip::TearDown();
  }
  HINSTANCE resources_ = nullptr;
};

FillRecord PostScriptFill(WORD atom) {
  FillRecord f;
  memset(f.bytes, 0, sizeof f.bytes);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_POSTSCRIPT);
  FillSetI16(&f, FILL_OFF_PS_PROCEDURE, static_cast<int16_t>(atom));
  for (int i = 0; i < 5; ++i) FillSetI16(&f, FILL_OFF_PS_PARAMS + 2 * i, static_cast<int16_t>(10 * (i + 1)));
  return f;
}

TEST_F(ProcLibRoundTrip, TextureFillsTravelByTheirProcedureName) {
  WORD atom = PsProcLibFindAtom("F/Dots");
  ASSERT_NE(atom, 0);
  const Drawing drawings[] = {{"PostScript texture",
                               [atom](UdxDevice* d) {
                                 FillRecord f = PostScriptFill(atom);
                                 UdxStyle s{&f, nullptr, nullptr, 0, 0};
                                 d->BeginPage();
                                 Square(d, &s, 0);
                                 Square(d, &s, 200 * U);
                                 d->EndPage();
                               },
                               true, "F/Do", 2}};  // the name in each square's fill
  CheckRoundTrips(std::vector<Drawing>(std::begin(drawings), std::end(drawings)), "ps_");
  // The recorded fill names the procedure.
  Recorder played;
  int32_t finished = -1;
  auto bytes = Record(kVariants[2], drawings[0].draw, &finished);
  ASSERT_EQ(Play(bytes, &played), 0);
  ASSERT_EQ(played.calls.size(), 4u);
  EXPECT_NE(played.calls[1].find("F" + std::to_string(FILL_POSTSCRIPT) + ":p" + std::to_string(int16_t(atom)) +
                                 " 10,20,30,40,50"),
            std::string::npos)
      << played.calls[1];
}

// A name the library does not have (here: an atom it never gave out is
// not named at all, and a file naming an unknown procedure) plays the
// object without that fill.
TEST_F(ProcLibRoundTrip, AnUnknownProcedureIsPlayedWithoutTheFill) {
  WORD atom = PsProcLibFindAtom("F/Dots");
  ASSERT_NE(atom, 0);
  auto draw = [atom](UdxDevice* d) {
    FillRecord f = PostScriptFill(atom);
    UdxStyle s{&f, nullptr, nullptr, 0, 0};
    d->BeginPage();
    Square(d, &s, 0);
    d->EndPage();
  };
  int32_t finished = -1;
  auto bytes = Record(kVariants[0], draw, &finished);
  ASSERT_EQ(finished, 0);
  // The library changes: the name is no longer one of its procedures.
  char folder[MAX_PATH];
  CfgGetCustomDir(folder, sizeof folder);
  testsupport::WriteFileBytes(std::string(folder) + "halvops.lib", "%@F\n/Waves { % Waves, 0\n} def\n");
  PsProcLibResetForTests();
  Recorder played;
  ASSERT_EQ(Play(bytes, &played), 0);
  ASSERT_EQ(played.calls.size(), 3u);
  EXPECT_EQ(played.calls[1].find("F" + std::to_string(FILL_POSTSCRIPT)), std::string::npos) << played.calls[1];
}

}  // namespace
