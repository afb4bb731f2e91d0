// Colour library benchmarks: effect lists on pixel rows, record conversions
// into every target, and the CMYK row conversions.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <lcms2.h>

#include "color/clrcms.h"
#include "color/clreffect.h"
#include "color/clrhooks.h"
#include "color/clrinks.h"
#include "color/clrmodel.h"
#include "platform/kernel/profile.h"
#include "platform/registry/registry.h"
#include "suite/runtime/config.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/reslib.h"
#include "suite/runtime/rtstring.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Handle memory and the shipped ink table, for the conversions that reach
// the ink catalogue (spot inks, the nearest ink).
struct Library {
  Library() {
    HmInit();
    std::string here = __FILE__;
    std::string inks = here.substr(0, here.find_last_of('/')) + "/../resources/palettes/inks.txt";
    ClrInkSetTableFile(inks.c_str());
    ClrInkOpen();
  }
};
void UseLibrary() { static Library library; }

std::vector<BYTE> RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<BYTE> v(n);
  for (BYTE& b : v) b = (BYTE)rng();
  return v;
}

// "effect list of 10 effects (mix, limit, invert, brighten, tint grey, heat
// map, blend map, hue maps, add) on 4096-pixel RGB rows"
void BM_EffectListRow4096(benchmark::State& state) {
  UseLibrary();
  const int kinds[kClrFxListMax] = {0, 1, 3, 4, 5, 7, 8, 9, 10, 2};
  ColourEffectList* list = ClrFxListNew();
  ColourRecord c1 = ClrMakeRgb(200, 40, 90), c2 = ClrMakeRgb(10, 220, 60);
  for (int i = 0; i < kClrFxListMax; ++i) ClrFxListPush(list, ClrFxCreateEx(&c1, 100 + 60 * i, kinds[i], &c2));
  const int pixels = 4096;
  std::vector<BYTE> source = RandomBytes(pixels * 3, 1), row(source.size());
  for (auto _ : state) {
    std::memcpy(row.data(), source.data(), row.size());
    ClrFxListApplyToRow(list, row.data(), pixels);
    benchmark::DoNotOptimize(row.data());
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)row.size());
  ClrFxListFree(list);
}
BENCHMARK(BM_EffectListRow4096);

// "ClrConvert of 1,000,000 random records of every model into target N"
void BM_ConvertMillionRecords(benchmark::State& state) {
  UseLibrary();
  const int target = (int)state.range(0);
  const int models[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 20};
  std::mt19937 rng(7);
  std::vector<ColourRecord> records(1000000);
  for (ColourRecord& r : records) {
    r = ColourRecord{(int16_t)models[rng() % 11], 5, 0, {(uint8_t)rng(), (uint8_t)rng(), (uint8_t)rng(), (uint8_t)rng()}};
    if (r.model == CLR_MODEL_SPOT) r = ClrMakeSpot(100 + rng() % 700, rng() % 101);
    ClrNormalise(&r);
  }
  for (auto _ : state) {
    ColourRecord out{};
    for (const ColourRecord& r : records) {
      ClrConvert(&out, target, &r);
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)records.size());
}
BENCHMARK(BM_ConvertMillionRecords)
    ->ArgName("target")
    ->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Arg(7)->Arg(8)->Arg(9)->Arg(11)->Arg(12)->Arg(20)
    ->Unit(benchmark::kMillisecond);



// The colour-managed rows need the kit and a colour-profile file.  The
// benchmark makes a private configuration with the first-start folder and
// a profile file whose RGB-to-CMYK and CMYK-to-RGB slots hold links made
// here: the plain conversion, sampled into 17-node tables.
int PlainToCmyk(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  double c = 1 - in[0] / 65535.0, m = 1 - in[1] / 65535.0, y = 1 - in[2] / 65535.0, k = std::min({c, m, y});
  out[0] = (cmsUInt16Number)((c - k) * 65535), out[1] = (cmsUInt16Number)((m - k) * 65535);
  out[2] = (cmsUInt16Number)((y - k) * 65535), out[3] = (cmsUInt16Number)(k * 65535);
  return 1;
}
int PlainToRgb(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  for (int i = 0; i < 3; ++i) out[i] = (cmsUInt16Number)(65535 - std::min(65535, in[i] + in[3]));
  return 1;
}
std::string Link(bool toCmyk) {
  cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(h, 4.3);
  cmsSetDeviceClass(h, cmsSigLinkClass);
  cmsSetColorSpace(h, toCmyk ? cmsSigRgbData : cmsSigCmykData);
  cmsSetPCS(h, toCmyk ? cmsSigCmykData : cmsSigRgbData);
  int in = toCmyk ? 3 : 4, out = toCmyk ? 4 : 3;
  cmsPipeline* p = cmsPipelineAlloc(nullptr, in, out);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, in, out, nullptr);
  cmsStageSampleCLut16bit(clut, toCmyk ? PlainToCmyk : PlainToRgb, nullptr, 0);
  cmsPipelineInsertStage(p, cmsAT_BEGIN, clut);
  cmsPipelineInsertStage(p, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, in, nullptr));
  cmsPipelineInsertStage(p, cmsAT_END, cmsStageAllocToneCurves(nullptr, out, nullptr));
  cmsWriteTag(h, cmsSigAToB0Tag, p);
  cmsPipelineFree(p);
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(h, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(h, bytes.data(), &size);
  cmsCloseProfile(h);
  return bytes;
}

void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back((char)(v >> (8 * i)));
}

struct Managed {
  ClrTransformSet* set = nullptr;
  std::string toCmyk = Link(true), toRgb = Link(false);
  Managed() {
    UseLibrary();
    char dir[] = "/tmp/color-bench-XXXXXX";
    if (!mkdtemp(dir)) return;
    setenv("KINRA3D_CONFIG", dir, 1);
    RegistryReloadForTests();
    CfgResetForTests();
    CfgEnsureDefaults();
    // The resource library beside the build's programs names the settings
    // and the chunk ids.
    char exe[MAX_PATH] = "";
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string self = n > 0 ? std::string(exe, (size_t)n) : std::string();
    std::string lib = self.substr(0, self.find_last_of('/')) + "/../resources/K3DIntl.dll";
    RtSetResourceInstance(RtLoadResourceLibrary(lib.c_str()));
    ClrCmsFirstStartSetup();
    char folder[MAX_PATH], ini[MAX_PATH];
    ClrCmsGetFolder(folder, sizeof folder);
    CfgGetAppIniPath(ini, sizeof ini);
    // Ids as the resource library names them; the bench has no resource
    // library, so the texts are given here.
    std::string desc(120, '\0');
    std::string body = RtLoadString(14801);
    auto chunk = [&](UINT id, const std::string& bytes) {
      body += RtLoadString(id);
      Put32(&body, (uint32_t)bytes.size());
      body += bytes;
      if (bytes.size() & 1) body.push_back(0);
    };
    chunk(14800, desc);
    chunk(14814, toCmyk);  // slot 3, RGB to CMYK
    chunk(14812, toRgb);   // slot 7, CMYK to RGB
    std::string file = "RIFF";
    Put32(&file, (uint32_t)body.size());
    FILE* f = std::fopen((std::string(folder) + "bench.ccp").c_str(), "wb");
    if (f) {
      std::fwrite(file.data(), 1, file.size(), f);
      std::fwrite(body.data(), 1, body.size(), f);
      std::fclose(f);
    }
    WritePrivateProfileStringA(RtLoadString(14435), RtLoadString(14625), "bench.ccp", ini);
    set = ClrTransformSetCreate();
    problem = Check();
  }

  // Every managed figure means nothing unless its path really runs: without
  // the resource library, the kit's data file or the profile file the rows
  // quietly come out plain.  Empty when all is in place, else the reason.
  std::string Check() {
    if (!*RtLoadString(14801)) return "no resource library beside the programs (build kinra_resources)";
    if (!set) return "no transform set: the kit did not start";
    if (!ClrCmsIsActive() || !ClrCmsPrinterReady()) return "the profile file was not taken";
    BYTE rgb[4] = {0, 0, 255, 0}, cmyk[4];
    ClrTransformSetSlot(set, 3, CLR_SLOT_KIT);
    if (ClrCmsRgbToCmykRows(set, cmyk, rgb, 1, 1) != 1) return "slot 3 has no profile";
    if (!ClrCmsLoadSlotProfile(7)) return "slot 7 has no profile";
    if (!ClrCmsSlotTables(7)) return "slot 7 has no tables";
    ClrTransformSetSlot(set, 3, CLR_SLOT_OFF);
    return std::string();
  }
  std::string problem;
};
Managed& UseManaged() {
  static Managed m;
  return m;
}

// "RGB to CMYK rows of a 4096 x 4096 image: plain (0), through the kit (1),
// by tables (2), and Little CMS alone".  The RGB-to-CMYK slot has no tables:
// mode 2 is stored as mode 1, so its line measures the kit again.
void BM_RgbToCmyk4096(benchmark::State& state) {
  Managed& m = UseManaged();
  const int w = 4096, h = 4096, mode = (int)state.range(0);
  std::vector<BYTE> rgb = RandomBytes((size_t)ClrRgbStride(w) * h, 3), cmyk((size_t)w * 4 * h);
  if (mode != 0 && !m.problem.empty()) return state.SkipWithError(m.problem.c_str());
  if (m.set) ClrTransformSetSlot(m.set, 3, mode);
  for (auto _ : state) {
    if (mode == 0)
      ClrPlainRgbToCmykRows(cmyk.data(), rgb.data(), w, h);
    else
      ClrCmsRgbToCmykRows(m.set, cmyk.data(), rgb.data(), w, h);
    benchmark::DoNotOptimize(cmyk.data());
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)rgb.size());
}
BENCHMARK(BM_RgbToCmyk4096)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_CmykToRgb4096(benchmark::State& state) {
  Managed& m = UseManaged();
  const int w = 4096, h = 4096, mode = (int)state.range(0);
  std::vector<BYTE> cmyk = RandomBytes((size_t)w * 4 * h, 4), rgb((size_t)ClrRgbStride(w) * h);
  if (mode != 0 && !m.problem.empty()) return state.SkipWithError(m.problem.c_str());
  if (m.set) ClrTransformSetSlot(m.set, 7, mode);
  for (auto _ : state) {
    if (mode == 0)
      ClrPlainCmykToRgbRows(rgb.data(), cmyk.data(), w, h);
    else
      ClrCmsCmykToRgbRows(m.set, rgb.data(), cmyk.data(), w, h);
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)cmyk.size());
}
BENCHMARK(BM_CmykToRgb4096)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// "Little CMS's own cmsDoTransform of the same CMYK-to-RGB link, 4096 x 4096"
void BM_LcmsCmykToRgb4096(benchmark::State& state) {
  Managed& m = UseManaged();
  cmsHPROFILE link = cmsOpenProfileFromMem(m.toRgb.data(), (cmsUInt32Number)m.toRgb.size());
  cmsHTRANSFORM t = cmsCreateTransform(link, TYPE_CMYK_8, nullptr, TYPE_BGR_8, INTENT_PERCEPTUAL, 0);
  const int w = 4096, h = 4096;
  std::vector<BYTE> cmyk = RandomBytes((size_t)w * 4 * h, 4), rgb((size_t)w * 3 * h);
  for (auto _ : state) {
    cmsDoTransform(t, cmyk.data(), rgb.data(), (cmsUInt32Number)(w * h));
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)cmyk.size());
  cmsDeleteTransform(t);
  cmsCloseProfile(link);
}
BENCHMARK(BM_LcmsCmykToRgb4096)->Unit(benchmark::kMillisecond);

// "Little CMS's own cmsDoTransform of the same RGB-to-CMYK link, 4096 x 4096"
void BM_LcmsRgbToCmyk4096(benchmark::State& state) {
  Managed& m = UseManaged();
  cmsHPROFILE link = cmsOpenProfileFromMem(m.toCmyk.data(), (cmsUInt32Number)m.toCmyk.size());
  cmsHTRANSFORM t = cmsCreateTransform(link, TYPE_BGR_8, nullptr, TYPE_CMYK_8, INTENT_PERCEPTUAL, 0);
  const int w = 4096, h = 4096;
  std::vector<BYTE> rgb = RandomBytes((size_t)w * 3 * h, 3), cmyk((size_t)w * 4 * h);
  for (auto _ : state) {
    cmsDoTransform(t, rgb.data(), cmyk.data(), (cmsUInt32Number)(w * h));
    benchmark::DoNotOptimize(cmyk.data());
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)rgb.size());
  cmsDeleteTransform(t);
  cmsCloseProfile(link);
}
BENCHMARK(BM_LcmsRgbToCmyk4096)->Unit(benchmark::kMillisecond);

}  // namespace
