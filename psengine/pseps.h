// Placed EPS files: the file embedded in the job inside its own save and
// restore, scaled from its bounding box to the object, and DCS files, whose
// plate files stand in for the composite on a separated job.
#pragma once

#include <cstdint>

#include "gdiutils/gdufill.h"
#include "printman/printjob.h"
#include "suite/runtime/tmpfile.h"
#include "suite/runtime/xform.h"

struct ImageObject;

// Bytes of the file's start and end searched for the bounding box.
constexpr int kPsEpsScan = 8191;
// Bytes of an EPS file searched for DCS plate comments.
constexpr int kPsDcsScan = 4096;

// Points, normalised so that right >= left and top >= bottom; all 0 until
// read.
struct PsEpsBox {
  int32_t left, top, right, bottom;
};

// The box from the file's first bytes, or from its last bytes when the
// first box line says "(atend)".  1 when a box was read or the bytes name
// none (the box is then left as it is); 0 on a malformed box.
int PsParseEpsBoundingBox(const char* head, int headCount, const char* tail, int tailCount, PsEpsBox* box);
// The PostScript section of a DOS-binary EPS file (its 30-byte header: the
// magic C5 D0 D3 C6, then the section's offset and length), checked against
// the file's size.  A plain file is one section from 0 to its size.  FALSE
// for a binary header whose section lies outside the file.
BOOL PsEpsPostScriptSection(const uint8_t* start, int count, int64_t fileSize, int64_t* offset, int64_t* length);

// DCS kinds: 1 one file per process plate named by "%%CyanPlate:" and the
// like, 2 plates inside the same file ("EPS #" offset and length), 3
// "%%PlateFile:" comments naming plate files.
int PsDcsKindOf(const char* text, int count);
BOOL PsDcsProbe(TmpId file, int* kind);
// The file name a plate comment gives, reduced to its name part (no drive,
// no folder): FALSE for an empty name, "." and "..".
BOOL PsDcsPlateFileName(const char* text, char* name, int size);
// The offset and length after "EPS #", checked against the file's size.
BOOL PsDcsPlateSection(const char* text, int64_t fileSize, int64_t* offset, int64_t* length);
BOOL PsDcsPlateKey(PrintJob* job, int kind, char* buffer, int size);
BOOL PsFindDcsPlate(PrintJob* job, TmpId eps, int kind, const char* epsName, TmpId* plate, BOOL* owned);
int PsPlaceDcsPlate(PrintJob* job, TmpId eps, int32_t width, int32_t height, const PsRect* bounds,
                    const XfMatrix* transform, const FillRecord* fill, const OutlineRecord* outline, int kind,
                    const char* epsName);

int PsReadEpsBoundingBox(HMMIO file, int64_t offset, int64_t length, PsEpsBox* box);
int PsCopyEpsFile(PrintJob* job, HMMIO file, int64_t offset, int64_t length);
int PsPlaceEps(PrintJob* job, TmpId file, int32_t width, int32_t height, const PsRect* bounds,
               const XfMatrix* transform, const FillRecord* fill, const OutlineRecord* outline, const char* name);
int PsDrawPlacedImage(PrintJob* job, ImageObject* image, TmpId linked, int32_t width, int32_t height,
                      const PsRect* bounds, const XfMatrix* transform, const FillRecord* fill,
                      const OutlineRecord* outline, const char* name);
