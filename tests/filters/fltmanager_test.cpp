// The manager's entries, registry, loader and host tables, through the
// probe plug-in.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "filters/fltmanager.h"
#include "fontman/fmfaces.h"
#include "printman/printjob.h"
#include "suite/runtime/reslib.h"
#include "tests/filters/fltfixture.h"
#include "udxutils/udxcallback.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxhandle.h"

using namespace flttest;

namespace {

const uint32_t kBitmapImport = FLT_IMPORT | FLT_KIND_BITMAP;

// Numbers the keys from 1 without gaps, in the order given: "A,probe.flt" and "B,probe.flt" become
// Filter1 and Filter2. Each key is a section name and a library; the sections themselves must be
// appended by the caller.
std::string List(std::initializer_list<std::string> keys) {
  std::string s = "[Filters]\n";
  int n = 1;
  for (const std::string& k : keys) s += "Filter" + std::to_string(n++) + "=" + k + "\n";
  return s;
}

class FltManagerTest : public FltTest {};

TEST_F(FltManagerTest, ListKeysStopAtTheFirstGapAndSkipIncompleteSections) {
  // The entry numbers differ because two sections with the same library and entry would make a
  // single record.
  std::string sections = ProbeSection("A", 0x301, kBitmapImport) + ProbeSection("B", 0x303, kBitmapImport, 5) +
                         ProbeSection("D", 0x305, kBitmapImport, 7);
  // Section C has an empty text 3.
  sections += "[C]\nSignature=HALVOFILTER - A\nEntry=0\nDescription=C\nText2=C\nText3=\nText4=x\nText5=x\n"
              "Patterns=*.C\nFormatId=0x302\nFlags=0x5000\nFurther=0\nOptionCount=0\n";
  // Filter4 is missing, so reading ends there and D is not registered, although its section is
  // complete. The incomplete C costs only itself: B, listed after it, is still found, which makes
  // two records.
  std::string list = "[Filters]\nFilter1=A,probe.flt\nFilter2=C,probe.flt\nFilter3=B,probe.flt\nFilter5=D,probe.flt\n";
  WriteList(list + sections);
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(FltRecordCount(0), 2);
  EXPECT_EQ(FltFindFormat(0x301, nullptr, nullptr), 1);
  EXPECT_EQ(FltFindFormat(0x303, nullptr, nullptr), 1);
  EXPECT_EQ(FltFindFormat(0x302, nullptr, nullptr), 0);
  EXPECT_EQ(FltFindFormat(0x305, nullptr, nullptr), 0);
}

TEST_F(FltManagerTest, SameLibraryAndEntryTwiceMakesOneRecord) {
  // The differing format ids of A and B do not make them separate filters; the library and the
  // entry number alone decide.
  WriteList(List({"A,probe.flt", "B,probe.flt", "C,probe.flt"}) + ProbeSection("A", 0x301, kBitmapImport) +
            ProbeSection("B", 0x303, kBitmapImport) + ProbeSection("C", 0x305, kBitmapImport, 5));
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(FltRecordCount(0), 2);  // A and B share library and entry 0; C has entry 5
}

TEST_F(FltManagerTest, LibraryNamesWithFoldersAreRefused) {
  WriteList(List({"A,../probe.flt", "B,sub/probe.flt", "C,probe.flt"}) + ProbeSection("A", 0x301, kBitmapImport) +
            ProbeSection("B", 0x303, kBitmapImport) + ProbeSection("C", 0x305, kBitmapImport));
  ASSERT_EQ(Start(), 1);
  // The sum over both lists shows that the refused filters landed in neither.
  EXPECT_EQ(FltRecordCount(0) + FltRecordCount(1), 1);
  EXPECT_EQ(FltFindFormat(0x305, nullptr, nullptr), 1);
  // The start succeeded and C was registered after the refusals, yet the code is still there to be
  // read.
  EXPECT_EQ(FltLastError(), FLT_ERR_UNAVAILABLE);  // the refusal's code
}

TEST_F(FltManagerTest, PatternLookups) {
  WriteList(List({"X,probe.flt", "Z,probe.flt", "Y,probe.flt"}) +
            ProbeSection("X", 0x317, kBitmapImport, 1, "*.XBM;*.BM") + ProbeSection("Z", 0x302, kBitmapImport, 3, "*.BM") +
            ProbeSection("Y", 0x301, kBitmapImport, 2, "*.BMP"));
  ASSERT_EQ(Start(), 1);
  // Case does not count, so a.BMP gives 0x301. X comes first in the list and has *.BM as its
  // second pattern, yet a.bm gives Z's 0x302, and so does the shortened a.b. A dot in a folder
  // name is not taken for the start of an extension.
  struct {
    const char* name;
    int32_t id;
  } cases[] = {{"a.bm", 0x302},  {"a.BMP", 0x301}, {"a.b", 0x302}, {"a.abcd", 0},
               {"x", 0},         {"noext", 0},     {"a.", 0},      {"dir.d/file", 0}};
  for (auto& c : cases) EXPECT_EQ(FltFindFormatByPattern(c.name), c.id) << c.name;
}

TEST_F(FltManagerTest, FormatInfoOfAListTwoFilter) {
  std::string other = ProbeSection("Q", 0x50E, FLT_IMPORT | FLT_KIND_VECTOR);
  // The last letter of the signature picks the list: A goes to index 0 and B to index 1. Both
  // signatures have 15 characters, so the replacement shifts nothing.
  other.replace(other.find("HALVOFILTER - A"), 15, "HALVOFILTER - B");
  WriteList(List({"Q,probe.flt"}) + other);
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(FltRecordCount(1), 1);
  FltFilterRecord info = {};
  ASSERT_EQ(FltGetFormatInfo(0x50E, &info), 1);
  EXPECT_EQ(info.formatId, 0x50E);
  EXPECT_STREQ(info.text[0], "Q files");
  EXPECT_EQ(info.kind, FLT_KIND_VECTOR);
}

TEST_F(FltManagerTest, DialogRecordWithImportFlagStartsWithAllFiles) {
  WriteList(List({"A,probe.flt"}) + ProbeSection("A", 0x301, kBitmapImport));
  ASSERT_EQ(Start(), 1);
  FltDialogInfo import = {}, work = {};
  // The count of 2 is the all-files choice with id 0 followed by the one registered filter.
  ASSERT_EQ(FltGetDialogInfo(&import, &work, 0x5000, 0), 1);
  EXPECT_STREQ(work.pairs, "All Files (*.*)");
  EXPECT_EQ(work.ids[0], 0);
  EXPECT_EQ(work.ids[1], 0x301);
  EXPECT_EQ(work.pairCount, 2);
  // The same work record is passed again, so the count must fall from 2 to 0 rather than keep its
  // old value.
  ASSERT_EQ(FltGetDialogInfo(nullptr, &work, 0x4000, 0), 1);
  EXPECT_EQ(work.pairCount, 0);  // neither 0x1000 nor 0x2000: no list-1 record
}

TEST_F(FltManagerTest, MissingKeyTextsFailStartUp) {
  WriteList(List({"A,probe.flt"}) + ProbeSection("A", 0x301, kBitmapImport));
  HINSTANCE resources = RtResourceInstance();
  RtSetResourceInstance(nullptr);
  // An EXPECT, not an ASSERT, so that the resource instance is put back even when this check
  // fails.
  EXPECT_EQ(Start(), 0);
  RtSetResourceInstance(resources);
  EXPECT_EQ(Start(), 1);  // the next start-up tries again
}

TEST_F(FltManagerTest, StartUpQueryFailFlagAndKinds) {
  WriteList(List({"A,probe.flt", "V,probe.flt"}) + ProbeSection("A", 0x301, kBitmapImport) +
            ProbeSection("V", 0x50E, FLT_IMPORT | FLT_KIND_VECTOR, 1));
  // The record is filled in here rather than through Start, which keeps it local and would lose
  // the answer and the returned strings.
  FltStartupRecord s = {};
  s.size = sizeof s;
  s.flags = 0x1000;
  s.listSection = "Filters";
  ASSERT_EQ(FltStartup(&s), 1);
  EXPECT_EQ(s.answer, 96u);
  ASSERT_NE(s.libraries, nullptr);
  EXPECT_EQ(std::string(s.libraries), InFilters("probe.flt"));
  // Both strings belong to the caller, who releases them with free.
  std::free(s.folders);
  std::free(s.libraries);
  FltShutdown();
  EXPECT_EQ(Start(0x800), 0);
  EXPECT_NE(FltGetHostTable(), nullptr);  // started all the same
  // No shutdown comes between this start and the one before; the new flags take effect all the
  // same.
  ASSERT_EQ(Start(0x404), 1);
  // Only the vector filter: a bitmap file without an id finds no filter.
  testsupport::WriteFileBytes(InConfig("pic.prb"), std::string("BM") + std::string(12, '\0') + "\x28" +
                                                     std::string(40, '\0'));
  FltRequest r = NewRequest();
  std::string path = InConfig("pic.prb");
  r.fileName = path.c_str();
  EXPECT_EQ(FltImport(&r), 0);
  EXPECT_EQ(r.error, FLT_ERR_NO_FORMAT);
  ASSERT_NE(r.errorText, nullptr);
  EXPECT_STREQ(r.errorText, "No filter knows the format of this file.");
  // The error text belongs to the caller: FltEndImport leaves it alone, and the test frees it
  // afterwards.
  FltEndImport(&r);
  std::free(r.errorText);
}

TEST_F(FltManagerTest, ShutdownThenStartupRebuilds) {
  WriteList(List({"A,probe.flt"}) + ProbeSection("A", 0x301, kBitmapImport));
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(FltRecordCount(0), 1);
  FltShutdown();
  EXPECT_EQ(FltRecordCount(0), 0);
  EXPECT_EQ(FltGetHostTable(), nullptr);
  // The list file is read anew at each start, so the added filter counts. B uses entry 1, since a
  // second record for entry 0 of the same library would be dropped.
  WriteList(List({"A,probe.flt", "B,probe.flt"}) + ProbeSection("A", 0x301, kBitmapImport) +
            ProbeSection("B", 0x303, kBitmapImport, 1));
  ASSERT_EQ(Start(), 1);
  EXPECT_EQ(FltRecordCount(0), 2);
  EXPECT_NE(FltGetHostTable(), nullptr);
}

// --- Faults --------------------------------------------------------------------------

struct FaultCase {
  // What the probe is told to do when the call named by faultOp arrives.
  int32_t mode;
  int32_t error;
};

TEST_F(FltManagerTest, FaultsDuringImportBecomeErrorCodes) {
  WriteList(List({"A,probe.flt"}) + ProbeSection("A", 0x301, FLT_IMPORT | FLT_KIND_10000));
  ASSERT_EQ(Start(0x42E), 1);
  const FaultCase cases[] = {{1, FLT_ERR_ACCESS}, {2, FLT_ERR_ARITHMETIC}, {4, FLT_ERR_PRIVILEGED},
                             {5, FLT_ERR_ACCESS}, {3, 12345}};
  for (const FaultCase& c : cases) {
    Probe().mode = c.mode;
    Probe().faultOp = FLT_OP_IMPORT;
    FltRequest r = NewRequest();
    // With the id given, no file is needed to detect the format from.
    r.formatId = 0x301;
    // Taken from the heap because it is freed at the end like a text from the manager. Comparing
    // the pointer, not the words, shows that no new text took its place.
    char* text = (char*)std::malloc(4);
    std::strcpy(text, "old");
    r.errorText = text;
    EXPECT_EQ(FltImport(&r), 0) << c.mode;
    EXPECT_EQ(r.error, c.error) << c.mode;
    EXPECT_EQ(r.errorText, text) << c.mode;  // untouched
    EXPECT_EQ(FltIsFormatLoaded(0x301), 1);  // the library stays loaded
    // Cleared before the closing call, so that only the import itself meets the fault.
    Probe().mode = 0;
    FltEndImport(&r);
    std::free(r.errorText);
  }
}

TEST_F(FltManagerTest, OpenSourceLoadsTextsOnlyForOrdinaryCodes) {
  WriteList(List({"A,probe.flt"}) + ProbeSection("A", 0x301, kBitmapImport));
  ASSERT_EQ(Start(0x402), 1);
  // Static, because the hook is a plain function pointer: a lambda converts to one only if it
  // captures nothing, and a static variable can be used without capture.
  static int32_t code;
  // Every call but the open succeeds, so the code the caller sees can only come from this hook's
  // failing open.
  Probe().hook = [](int32_t op, FltRequest* r) -> int32_t {
    if (op != FLT_OP_OPEN) return 1;
    r->error = code;
    return 0;
  };
  // Enough of a bitmap to be recognised: the file header takes 14 bytes, and the byte after it,
  // 0x28, is 40, the size of the information header.
  std::string bmp = std::string("BM") + std::string(12, '\0') + "\x28" + std::string(60, '\0');
  testsupport::WriteFileBytes(InConfig("x.bmp"), bmp);
  std::string path = InConfig("x.bmp");
  // All four codes must reach the caller unchanged; only 24853 brings a text along.
  for (int32_t c : {0, 0x8000, 24853, 30000}) {
    code = c;
    FltRequest r = NewRequest();
    r.fileName = path.c_str();
    EXPECT_EQ(FltOpenSource(&r), 0);
    EXPECT_EQ(r.error, c);
    if (c == 24853) {
      ASSERT_NE(r.errorText, nullptr);
    } else {
      EXPECT_EQ(r.errorText, nullptr) << c;  // no text loaded, or none exists
    }
    FltEndImport(&r);
    std::free(r.errorText);
  }
}

// --- Loading ---------------------------------------------------------------------------

TEST_F(FltManagerTest, EntryNumbersNameTheEntryPoints) {
  WriteList(List({"A,probe.flt", "B,probe.flt", "C,probe.flt", "D,probe.flt"}) +
            ProbeSection("A", 0x1001, FLT_IMPORT, 0) + ProbeSection("B", 0x1002, FLT_IMPORT, 5) +
            ProbeSection("C", 0x1003, FLT_IMPORT, 100) + ProbeSection("D", 0x1004, FLT_IMPORT, 7));
  ASSERT_EQ(Start(), 1);
  // The four filters share one library and differ only in their entry numbers. The probe has entry
  // points for 0 and 5 but not for 100 and 7, which fail as unavailable.
  struct {
    int32_t id;
    int32_t result;
    int32_t error;
  } cases[] = {{0x1001, 1, 0}, {0x1002, 1, 0}, {0x1003, 0, FLT_ERR_UNAVAILABLE}, {0x1004, 0, FLT_ERR_UNAVAILABLE}};
  for (auto& c : cases) {
    FltRequest r = NewRequest();
    r.formatId = c.id;
    EXPECT_EQ(FltPrepareImport(&r), c.result) << std::hex << c.id;
    EXPECT_EQ(r.error, c.error) << std::hex << c.id;
    std::free(r.errorText);
  }
  // Counted inside the probe, so the two failed requests never reached a plug-in.
  EXPECT_EQ(Probe().calls[FLT_OP_PREPARE_IMPORT], 2);
  // Format 0 without a file name: no format.
  FltRequest none = NewRequest();
  EXPECT_EQ(FltImport(&none), 0);
  EXPECT_EQ(none.error, FLT_ERR_NO_FORMAT);
  FltEndImport(&none);
  std::free(none.errorText);
  EXPECT_EQ(FltIsFormatLoaded(0x1004), 0);  // the library without the entry was freed again
}

// A description block as a library exports it.
std::string Description(const std::string& section, int32_t entry, int32_t format, uint32_t flags,
                        int extraBytes = 0) {
  // The signature has 15 characters; the length of 16 takes in its closing zero.
  std::string record("HALVOFILTER - A", 16);
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) record.push_back((char)(v >> (8 * i)));
  };
  // After the signature come the entry number, six zero-ended texts, the format, the flags, a
  // zero, the option count and the options. Numbers are 32 bits, lowest byte first.
  put((uint32_t)entry);
  for (const char* t : {"Probe files", "Probe", "x", "x", "x", "*.PRB"}) record.append(t, std::strlen(t) + 1);
  put((uint32_t)format);
  put(flags);
  put(0);
  put(1);
  // The 8 bytes are the leading byte 5, six letters and the closing zero.
  record.append("\x05" "Option", 8);
  // The extra bytes are counted in the record's length below, so the block is consistent in size
  // but has more in it than its fields use.
  record.append((size_t)extraBytes, 'z');
  // A block is the section name with its zero, the record's length in 4 bytes, then the record.
  std::string block = section + std::string(1, '\0');
  uint32_t n = (uint32_t)record.size();
  for (int i = 0; i < 4; ++i) block.push_back((char)(n >> (8 * i)));
  return block + record;
}

TEST_F(FltManagerTest, DescriptionBlocksRegisterOrAreRefused) {
  WriteList("[Filters]\n");
  ASSERT_EQ(Start(), 1);
  std::string lib = InFilters("probe.flt");
  char section[64];
  std::string good = Description("P", 0, 0x1001, FLT_IMPORT);
  EXPECT_EQ(FltRegisterDescription((const uint8_t*)good.data(), good.size(), lib.c_str(), section, sizeof section), 1);
  EXPECT_STREQ(section, "P");
  FltFilterRecord* r = FltRecordAt(0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->optionCount, 1);
  EXPECT_STREQ(r->options[0], "\x05" "Option");
  // Entry 1 and a new format id keep this block from being refused merely as a duplicate of the
  // good one.
  std::string extra = Description("P", 1, 0x1002, FLT_IMPORT, 1);
  // The length still promises the full record, three bytes more than the block now holds.
  std::string cut = good.substr(0, good.size() - 3);
  for (const std::string* bad : {&extra, &cut}) {
    EXPECT_EQ(FltRegisterDescription((const uint8_t*)bad->data(), bad->size(), lib.c_str(), nullptr, 0), 0);
    EXPECT_EQ(FltLastError(), FLT_ERR_DESCRIPTION);
  }
  // A refused block leaves no partial record behind.
  EXPECT_EQ(FltRecordCount(0), 1);
}

TEST_F(FltManagerTest, SlotsAreReusedWhenAllAreLoaded) {
  WriteList("[Filters]\n");
  ASSERT_EQ(Start(), 1);
  // Each filter gets its own copy of the probe under its own name, so that 94 separate libraries
  // have to be loaded. There are 93 slots, one too few.
  for (int i = 0; i < 94; ++i) {
    std::string lib = InFilters("p" + std::to_string(i) + ".flt");
    testsupport::WriteFileBytes(lib, testsupport::ReadFileBytes(InFilters("probe.flt")));
    std::string block = Description("F" + std::to_string(i), 0, 0x1000 + i, FLT_IMPORT);
    ASSERT_EQ(FltRegisterDescription((const uint8_t*)block.data(), block.size(), lib.c_str(), nullptr, 0), 1);
  }
  for (int i = 0; i < 94; ++i) {
    FltRequest r = NewRequest();
    r.formatId = 0x1000 + i;
    EXPECT_EQ(FltPrepareImport(&r), 1) << i;
  }
  EXPECT_EQ(FltLoadedSlotCount(), 93);
  EXPECT_EQ(FltIsFormatLoaded(0x1000), 0);  // the first slot was emptied for the 94th
  // The last filter's id: 0x1000 plus 93 is 0x105D.
  EXPECT_EQ(FltIsFormatLoaded(0x105D), 1);
  int32_t before = FltLoadCount();
  FltRequest r = NewRequest();
  r.formatId = 0x1000;
  EXPECT_EQ(FltPrepareImport(&r), 1);
  // The load count only ever grows here, unlike the slot count: emptying a slot does not lower it,
  // so a reload shows as one more.
  EXPECT_EQ(FltLoadCount(), before + 1);  // loaded anew
  FltUnloadFilters();
  EXPECT_EQ(FltLoadedSlotCount(), 0);
}

TEST_F(FltManagerTest, TwoThreadsLoadEachLibraryOnce) {
  WriteList(List({"A,probe.flt"}) + ProbeSection("A", 0x1001, FLT_IMPORT));
  ASSERT_EQ(Start(), 1);
  // Taken after the start, so that only loads caused by the two threads are compared.
  int32_t before = FltLoadCount();
  std::atomic<int> ok{0};
  auto work = [&] {
    FltRequest r = NewRequest();
    r.formatId = 0x1001;
    // Each thread has its own request; the results are added up in an atomic and checked once both
    // threads have ended.
    ok += FltPrepareImport(&r);
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(ok.load(), 2);
  EXPECT_EQ(FltLoadCount(), before + 1);
}

// --- Host tables ----------------------------------------------------------------------

int gPages = 0;
// Counts the pages begun through a device's callback table; tests set gPages to 0 before each call
// they measure.
int32_t CountPage(UdxUserData) { return ++gPages; }

TEST_F(FltManagerTest, HostAndDeviceCallSlots) {
  WriteList(List({"A,probe.flt"}) + ProbeSection("A", 0x301, kBitmapImport));
  ASSERT_EQ(Start(), 1);
  const FltHostTable* h = FltGetHostTable();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->version, (uint32_t)kFltApiVersion);
  // The position is what is checked: a function moved to another slot fails here even though the
  // table still holds it.
  EXPECT_EQ(h->slot[0], (void*)&FltImport);
  EXPECT_EQ(h->slot[4], (void*)&FltEndExport);
  EXPECT_EQ(h->slot[33], (void*)&PmCreateRequest);
  EXPECT_EQ(h->slot[138], (void*)&FmGetFaceInfo);
  FltDeviceCallTable* d = FltGetDeviceCallTable();
  ASSERT_NE(d, nullptr);
  for (int s : {30, 53, 56}) EXPECT_EQ(d->slot[s], nullptr) << s;
  EXPECT_EQ(d->slot[31], (void*)&UdxDrawBitmap);

  // Slot 3 without a client table: UdxBeginPage on the first argument.
  UdxCallbackTable table = {};
  table.beginPage = CountPage;
  UdxDeviceHandle* device = UdxCreateDevice(12, &table);
  ASSERT_NE(device, nullptr);
  // Slots are untyped pointers, so the call needs a cast to the signature of slot 3.
  typedef intptr_t (*Slot3)(void*, intptr_t);
  gPages = 0;
  EXPECT_NE(((Slot3)d->slot[3])(device, 0), 0);
  EXPECT_EQ(gPages, 1);

  // A device-form export leaves a client table whose slot 50 is empty.
  struct {
    UdxCallbackTable base;
    void* client[11];
  } client = {};
  // The callback is filled in so that a call reaching it would show up in gPages.
  client.base.beginPage = CountPage;
  std::string vec = ProbeSection("V", 0x50E, FLT_EXPORT | FLT_KIND_VECTOR);
  FltShutdown();
  WriteList(List({"V,probe.flt"}) + vec);
  ASSERT_EQ(Start(0x404), 1);
  // Fetched again, because the pointer from before the shutdown belongs to the earlier start.
  d = FltGetDeviceCallTable();
  FltRequest r = NewRequest();
  r.formatId = 0x50E;
  r.flags = FLT_REQ_DEVICE_EXPORT;
  r.callTable = &client;
  std::string out = InConfig("out.wmf");
  r.fileName = out.c_str();
  ASSERT_EQ(FltExport(&r), 1);
  // The export keeps the client's own table, not a copy, so it must outlive the export. In
  // exchange the request gets the manager's device table, with the new device in slot 0.
  EXPECT_EQ(FltClientTable(), &client);
  ASSERT_NE(r.state, nullptr);
  EXPECT_EQ(((FltRequestState*)r.state)->exportDevice, 1u);
  EXPECT_EQ(r.callTable, d);
  EXPECT_EQ(d->slot[0], r.device);
  // The same device and callback counted a page earlier. With a client table set, its empty slot
  // makes the call return 0 and does not fall back to UdxBeginPage.
  gPages = 0;
  EXPECT_EQ(((Slot3)d->slot[3])(device, 0), 0);
  EXPECT_EQ(gPages, 0);
  // The test destroys the device that the export made, and clears the pointer so that FltEndExport
  // is not handed a destroyed one.
  UdxDestroyDevice((UdxDeviceHandle*)r.device);
  r.device = nullptr;
  FltEndExport(&r);
  UdxDestroyDevice(device);
}

}  // namespace
