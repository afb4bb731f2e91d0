// The colour-management kit on Little CMS 2.
#include "platform/cmskit/cmskit.h"

#include <lcms2.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mmio/mmio.h"

// One open device link. The record owns the profile and the transform, and LcmsCloseProfile
// releases both.
struct CmsKitProfileRecord {
  cmsHPROFILE profile = nullptr;
  cmsColorSpaceSignature in{}, out{};
  int inChannels = 0, outChannels = 0;
  cmsHTRANSFORM transform = nullptr;  // made on first use
  // Remembers that the transform could not be made, so later calls fail at once instead of trying
  // again for each run of pixels.
  bool failed = false;
};

namespace {

// 64 MiB. The bound holds before memory is taken for a size read from the file, and it keeps that
// size within a LONG.
constexpr uint32_t kMaxProfileBytes = 64u << 20;

// The state shared by all Lcms functions. LcmsInitialize must create the context first; the
// working RGB and the slot's transform are made in it and must go before it does.
struct Kit {
  cmsContext context = nullptr;
  std::string dataPath;
  std::string lastError;
  cmsHPROFILE workingRgb = nullptr;
  int slot = -1;
  cmsHTRANSFORM slotTransform = nullptr;
};
Kit g;

// Little CMS calls this for errors in our context. A later success does not clear the text, so it
// is worth reading only straight after a failure.
void RecordError(cmsContext, cmsUInt32Number, const char* text) { g.lastError = text ? text : ""; }

int Channels(cmsColorSpaceSignature space) {
  switch (space) {
    case cmsSigRgbData: return 3;
    case cmsSigCmykData: return 4;
    case cmsSigLabData: return 3;
    case cmsSigGrayData: return 1;
    // Zero means a colour space the kit does not handle, and LcmsOpenProfile turns such profiles
    // away.
    default: return 0;
  }
}

// Each format must have as many bytes per pixel as Channels reports, since the buffers are sized
// from that count. The default serves grey, the one other space Channels accepts.
cmsUInt32Number Format(cmsColorSpaceSignature space) {
  switch (space) {
    case cmsSigRgbData: return TYPE_RGB_8;
    case cmsSigCmykData: return TYPE_CMYK_8;
    case cmsSigLabData: return TYPE_Lab_8;
    default: return TYPE_GRAY_8;
  }
}

uint32_t LoadBE32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }

// A profile read whole from an open mmio file at its first byte, sized by
// its header.
cmsHPROFILE OpenFromMmio(HMMIO file) {
  uint8_t head[128];
  if (!file || mmioRead(file, (HPSTR)head, sizeof head) != (LONG)sizeof head) return nullptr;
  uint32_t size = LoadBE32(head);
  // A size below the header's own 128 bytes would make the subtraction below wrap around.
  if (size < sizeof head || size > kMaxProfileBytes) return nullptr;
  std::vector<uint8_t> bytes(size);
  std::memcpy(bytes.data(), head, sizeof head);
  LONG rest = (LONG)(size - sizeof head);
  if (rest > 0 && mmioRead(file, (HPSTR)bytes.data() + sizeof head, rest) != rest) return nullptr;
  // Little CMS takes its own copy of the block when reading, so the vector may go at return. The
  // mmio file is left open for its owner.
  return cmsOpenProfileFromMemTHR(g.context, bytes.data(), size);
}

cmsHPROFILE OpenAny(const char* pathOrDescriptor) {
  if (!pathOrDescriptor) return nullptr;
  if (pathOrDescriptor[0] == 0) {
    if (pathOrDescriptor[1] != 'M') return nullptr;
    void* file = nullptr;
    // The pointer sits at offset 2, where it may be misaligned, so it is copied out byte by byte.
    std::memcpy(&file, pathOrDescriptor + 2, sizeof file);
    return OpenFromMmio((HMMIO)file);
  }
  return cmsOpenProfileFromFileTHR(g.context, pathOrDescriptor, "r");
}

// Builds an RGB profile from one gamma per channel, a white point in kelvin and the x, y pairs of
// red, green and blue. A gamma or temperature that is not positive takes the default, 2.2 or 6500.
cmsHPROFILE MakeWorkingRgb(const float gamma[3], int whitePoint, const float primaries[6]) {
  cmsCIExyY white;
  if (!cmsWhitePointFromTemp(&white, whitePoint > 0 ? whitePoint : 6500)) return nullptr;
  cmsCIExyYTRIPLE prim = {{primaries[0], primaries[1], 1.0}, {primaries[2], primaries[3], 1.0},
                          {primaries[4], primaries[5], 1.0}};
  cmsToneCurve* curves[3] = {};
  for (int i = 0; i < 3; ++i) curves[i] = cmsBuildGamma(g.context, gamma[i] > 0 ? gamma[i] : 2.2);
  cmsHPROFILE p = curves[0] && curves[1] && curves[2] ? cmsCreateRGBProfileTHR(g.context, &white, &prim, curves) : nullptr;
  // The profile keeps its own copies of the curves, so they are freed whether or not it was made.
  for (cmsToneCurve* c : curves)
    if (c) cmsFreeToneCurve(c);
  return p;
}

// The working RGB as configured, or one of the usual values until then.
cmsHPROFILE WorkingRgb() {
  // Made on first need and kept until it is replaced or the kit is terminated. The caller borrows
  // it and must not close it.
  if (!g.workingRgb) {
    const float gamma[3] = {2.2f, 2.2f, 2.2f};
    const float prim[6] = {0.6397516f, 0.3307453f, 0.3003356f, 0.5998322f, 0.1497878f, 0.05991512f};
    g.workingRgb = MakeWorkingRgb(gamma, 6500, prim);
  }
  return g.workingRgb;
}

void FreeSlot() {
  if (g.slotTransform) cmsDeleteTransform(g.slotTransform);
  // Cleared so that a second call does nothing, and so that LcmsTransformRows sees that no
  // transform is loaded.
  g.slotTransform = nullptr;
}

// Gathers count pixels of n channels into packed bytes.
void Gather(std::vector<uint8_t>* packed, int count, int n, BYTE* const ch[], int step) {
  // Each channel has its own start pointer, and step is the distance between pixels, so
  // interleaved and planar images both fit. With n = 3 and step = 4, pixel 1 is read at ch[k][4]
  // and packed at bytes 3 to 5.
  packed->resize((size_t)count * n);
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < n; ++k) (*packed)[(size_t)i * n + k] = ch[k][(size_t)i * step];
}
void Scatter(const std::vector<uint8_t>& packed, int count, int n, BYTE* const ch[], int step) {
  for (int i = 0; i < count; ++i)
    for (int k = 0; k < n; ++k) ch[k][(size_t)i * step] = packed[(size_t)i * n + k];
}
// Our Lab pixels carry signed chroma bytes; Little CMS's 8-bit Lab is
// offset by 128, which is the same byte with its top bit flipped.
void FlipChroma(std::vector<uint8_t>* packed, int count) {
  // A chroma of -1 is the byte 0xFF and becomes 0x7F, which is 127 = -1 + 128. The flip undoes
  // itself, so it serves both directions.
  for (int i = 0; i < count; ++i) {
    (*packed)[(size_t)i * 3 + 1] ^= 0x80;
    (*packed)[(size_t)i * 3 + 2] ^= 0x80;
  }
}

int LcmsInitialize() {
  // A second call keeps the context and all that was made in it.
  if (g.context) return CMSKIT_OK;
  g.context = cmsCreateContext(nullptr, nullptr);
  if (!g.context) return CMSKIT_NO_MEMORY;
  cmsSetLogErrorHandlerTHR(g.context, RecordError);
  return CMSKIT_OK;
}

// Transform and profile are released before the context they were made in. Records from
// LcmsOpenProfile are not tracked here, so their holders must close them before this call.
int LcmsTerminate() {
  FreeSlot();
  g.slot = -1;
  if (g.workingRgb) cmsCloseProfile(g.workingRgb);
  g.workingRgb = nullptr;
  if (g.context) cmsDeleteContext(g.context);
  g.context = nullptr;
  g.dataPath.clear();
  return CMSKIT_OK;
}

int LcmsSetDataPath(const char* folder) {
  if (!g.context) return CMSKIT_NOT_AVAILABLE;
  g.dataPath = folder ? folder : "";
  return CMSKIT_OK;
}

int LcmsConfigure(const float gamma[3], int whitePoint, const float primaries[6]) {
  if (!g.context) return CMSKIT_NOT_AVAILABLE;
  // The new profile is made before the old one is closed, so bad values leave the working RGB as
  // it was. A slot transform already loaded keeps the earlier colours until it is loaded again.
  cmsHPROFILE p = MakeWorkingRgb(gamma, whitePoint, primaries);
  if (!p) return CMSKIT_BAD_PROFILE;
  if (g.workingRgb) cmsCloseProfile(g.workingRgb);
  g.workingRgb = p;
  return CMSKIT_OK;
}

CmsKitProfile LcmsOpenProfile(const char* pathOrDescriptor) {
  if (!g.context) return nullptr;
  cmsHPROFILE p = OpenAny(pathOrDescriptor);
  if (!p) return nullptr;
  cmsColorSpaceSignature in = cmsGetColorSpace(p), out = cmsGetPCS(p);
  // Only device links are accepted, as one of them holds a whole conversion. In a link the PCS
  // field names the output space, which is why it is read as `out`.
  if (cmsGetDeviceClass(p) != cmsSigLinkClass || !Channels(in) || !Channels(out)) {
    cmsCloseProfile(p);
    return nullptr;
  }
  CmsKitProfileRecord* r = new CmsKitProfileRecord;
  r->profile = p;
  r->in = in;
  r->out = out;
  r->inChannels = Channels(in);
  r->outChannels = Channels(out);
  return r;
}

int LcmsCloseProfile(CmsKitProfile r) {
  if (!r) return CMSKIT_NO_PROFILE;
  if (r->transform) cmsDeleteTransform(r->transform);
  if (r->profile) cmsCloseProfile(r->profile);
  delete r;
  return CMSKIT_OK;
}

int LcmsApplyProfile(CmsKitProfile r, int count, int inChannels, BYTE* const in[], int inStep, int outChannels,
                     BYTE* const out[], int outStep) {
  if (!r) return CMSKIT_NO_PROFILE;
  // Checked before count, so a mismatch is reported even for an empty run.
  if (inChannels != r->inChannels || outChannels != r->outChannels) return CMSKIT_BAD_PROFILE;
  if (count <= 0) return CMSKIT_OK;
  if (!r->transform && !r->failed) {
    // A link is complete in itself, so no output profile is given.
    r->transform = cmsCreateTransformTHR(g.context, r->profile, Format(r->in), nullptr, Format(r->out),
                                         INTENT_PERCEPTUAL, 0);
    r->failed = r->transform == nullptr;
  }
  if (!r->transform) return CMSKIT_BAD_PROFILE;
  std::vector<uint8_t> src, dst((size_t)count * outChannels);
  // All input is copied before any output is written, so `in` and `out` may name the same pixels.
  Gather(&src, count, inChannels, in, inStep);
  // The flip assumes three bytes per pixel, which the channel check above has assured for Lab.
  if (r->in == cmsSigLabData) FlipChroma(&src, count);
  cmsDoTransform(r->transform, src.data(), dst.data(), (cmsUInt32Number)count);
  if (r->out == cmsSigLabData) FlipChroma(&dst, count);
  Scatter(dst, count, outChannels, out, outStep);
  return CMSKIT_OK;
}

int LcmsSelectSlot(int slot) {
  if (!g.context) return CMSKIT_NOT_AVAILABLE;
  g.slot = slot;
  return CMSKIT_OK;
}

int LcmsLoadSlotProfile(const char* path) {
  if (!g.context) return CMSKIT_NOT_AVAILABLE;
  cmsHPROFILE p = OpenAny(path);
  if (!p) return CMSKIT_NO_PROFILE;
  // Comes after the open, so an unreadable profile leaves the former transform loaded. From here
  // on the former one is gone, even if the new profile proves unsuitable.
  FreeSlot();
  int result = CMSKIT_OK;
  if (cmsGetDeviceClass(p) == cmsSigLinkClass) {
    // An RGB to RGB link is used alone. An ordinary RGB profile, in the branch below, is the
    // source and the working RGB the destination.
    if (cmsGetColorSpace(p) == cmsSigRgbData && cmsGetPCS(p) == cmsSigRgbData)
      g.slotTransform = cmsCreateTransformTHR(g.context, p, TYPE_RGB_8, nullptr, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  } else if (cmsGetColorSpace(p) == cmsSigRgbData && WorkingRgb()) {
    g.slotTransform =
        cmsCreateTransformTHR(g.context, p, TYPE_RGB_8, WorkingRgb(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  }
  if (!g.slotTransform) result = CMSKIT_BAD_PROFILE;
  // The transform does not need the profile once it is made.
  cmsCloseProfile(p);
  return result;
}

int LcmsTransformRows(int count, BYTE* const in[], int inStep, BYTE* const out[], int outStep) {
  if (!g.slotTransform) return CMSKIT_NO_PROFILE;
  if (count <= 0) return CMSKIT_OK;
  std::vector<uint8_t> src, dst((size_t)count * 3);
  // Three channels throughout, as a slot's transform is RGB on both sides.
  Gather(&src, count, 3, in, inStep);
  cmsDoTransform(g.slotTransform, src.data(), dst.data(), (cmsUInt32Number)count);
  Scatter(dst, count, 3, out, outStep);
  return CMSKIT_OK;
}

int LcmsFreeSlotTransform() {
  FreeSlot();
  return CMSKIT_OK;
}

int LcmsReleaseSlot() {
  FreeSlot();
  g.slot = -1;
  return CMSKIT_OK;
}

int LcmsWriteWorkingLink(const char* path, int toLab) {
  if (!g.context) return CMSKIT_NOT_AVAILABLE;
  // `lab` belongs to this function and is closed on each path; `rgb` is borrowed from the kit and
  // is not.
  cmsHPROFILE rgb = WorkingRgb(), lab = cmsCreateLab4ProfileTHR(g.context, nullptr);
  if (!rgb || !lab) {
    if (lab) cmsCloseProfile(lab);
    return CMSKIT_NO_MEMORY;
  }
  cmsHTRANSFORM t = toLab ? cmsCreateTransformTHR(g.context, rgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_PERCEPTUAL, 0)
                          : cmsCreateTransformTHR(g.context, lab, TYPE_Lab_16, rgb, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
  int result = CMSKIT_BAD_PROFILE;
  if (t) {
    // 4.3 is the ICC profile version to write. The transform is in 16 bits, so the stored link is
    // not limited to 8-bit steps.
    cmsHPROFILE link = cmsTransform2DeviceLink(t, 4.3, 0);
    if (link) {
      result = cmsSaveProfileToFile(link, path) ? CMSKIT_OK : CMSKIT_BAD_PROFILE;
      cmsCloseProfile(link);
    }
    cmsDeleteTransform(t);
  }
  cmsCloseProfile(lab);
  return result;
}

// Filled by position, so the order must follow the fields of CmsKitEntries. Several functions
// share a signature, and the compiler would not notice two of them swapped.
const CmsKitEntries kLittleCms = {
    LcmsInitialize,      LcmsTerminate,         LcmsSetDataPath,   LcmsConfigure,
    LcmsOpenProfile,     LcmsCloseProfile,      LcmsApplyProfile,  LcmsSelectSlot,
    LcmsLoadSlotProfile, LcmsTransformRows,     LcmsFreeSlotTransform, LcmsReleaseSlot,
    LcmsWriteWorkingLink,
};
// Never null, since CmsKitSetEntries puts this table back when given null. The forwarding calls
// below therefore test only the entry.
const CmsKitEntries* g_entries = &kLittleCms;

}  // namespace

// Writes the form OpenAny reads: zero byte, 'M', then the pointer, 10 bytes in all with 8-byte
// pointers. The file must stay open until the profile has been opened from it.
void CmsKitMakeDescriptor(char out[kCmsKitDescriptorBytes], void* mmioFile) {
  out[0] = 0;
  out[1] = 'M';
  std::memcpy(out + 2, &mmioFile, sizeof mmioFile);
}

const CmsKitEntries* CmsKitLittleCms() { return &kLittleCms; }
// The table is not copied and must outlive its use. Close profiles before switching, because a
// handle means something only to the table that opened it.
void CmsKitSetEntries(const CmsKitEntries* entries) { g_entries = entries ? entries : &kLittleCms; }

// An entry may be null: the call then reports CMSKIT_NOT_AVAILABLE, so a table can supply just
// part of the kit.
int CmsKitInitialize() { return g_entries->initialize ? g_entries->initialize() : CMSKIT_NOT_AVAILABLE; }
int CmsKitTerminate() { return g_entries->terminate ? g_entries->terminate() : CMSKIT_NOT_AVAILABLE; }
int CmsKitSetDataPath(const char* folder) {
  return g_entries->setDataPath ? g_entries->setDataPath(folder) : CMSKIT_NOT_AVAILABLE;
}
int CmsKitConfigure(const float gamma[3], int whitePoint, const float primaries[6]) {
  return g_entries->configure ? g_entries->configure(gamma, whitePoint, primaries) : CMSKIT_NOT_AVAILABLE;
}
CmsKitProfile CmsKitOpenProfile(const char* pathOrDescriptor) {
  return g_entries->openProfile ? g_entries->openProfile(pathOrDescriptor) : nullptr;
}
int CmsKitCloseProfile(CmsKitProfile profile) {
  return g_entries->closeProfile ? g_entries->closeProfile(profile) : CMSKIT_NOT_AVAILABLE;
}
int CmsKitApplyProfile(CmsKitProfile profile, int count, int inChannels, BYTE* const in[], int inStep, int outChannels,
                       BYTE* const out[], int outStep) {
  return g_entries->applyProfile
             ? g_entries->applyProfile(profile, count, inChannels, in, inStep, outChannels, out, outStep)
             : CMSKIT_NOT_AVAILABLE;
}
int CmsKitSelectSlot(int slot) { return g_entries->selectSlot ? g_entries->selectSlot(slot) : CMSKIT_NOT_AVAILABLE; }
int CmsKitLoadSlotProfile(const char* path) {
  return g_entries->loadSlotProfile ? g_entries->loadSlotProfile(path) : CMSKIT_NOT_AVAILABLE;
}
int CmsKitTransformRows(int count, BYTE* const in[], int inStep, BYTE* const out[], int outStep) {
  return g_entries->transformRows ? g_entries->transformRows(count, in, inStep, out, outStep) : CMSKIT_NOT_AVAILABLE;
}
int CmsKitFreeSlotTransform() {
  return g_entries->freeSlotTransform ? g_entries->freeSlotTransform() : CMSKIT_NOT_AVAILABLE;
}
int CmsKitReleaseSlot() { return g_entries->releaseSlot ? g_entries->releaseSlot() : CMSKIT_NOT_AVAILABLE; }
int CmsKitWriteWorkingLink(const char* path, int toLab) {
  return g_entries->writeWorkingLink ? g_entries->writeWorkingLink(path, toLab) : CMSKIT_NOT_AVAILABLE;
}
// Points into the kit's own string, so copy it before the next error replaces the text. It holds
// Little CMS's errors even while another table is in use.
const char* CmsKitLastError() { return g.lastError.c_str(); }
