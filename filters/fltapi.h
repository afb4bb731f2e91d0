/* The call interface between the filter manager and its filter plug-ins.
 *
 * Filter plug-ins are shared objects built with this program and loaded
 * into its process; they include this header alone.  The records below are
 * C structs with the fields in their documented order, fixed-width
 * integers and native pointers; the first word of every record is its size
 * in bytes.  This is a call interface inside one process, not a stored
 * format: a plug-in built against another version refuses to run by
 * comparing kFltApiVersion with the host table's version word.
 *
 * Tests and notes speak of fields by name and of table slots by index.
 */
#ifndef KINRA_FILTERS_FLTAPI_H
#define KINRA_FILTERS_FLTAPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kFltApiVersion = 1 };

/* Operation codes of a filter's entry point. */
enum FLT_OP {
  FLT_OP_IMPORT = 1,
  FLT_OP_EXPORT = 2,
  FLT_OP_OPEN = 3,
  FLT_OP_BEGIN_DEVICE_EXPORT = 5,
  FLT_OP_END_IMPORT = 6,
  FLT_OP_END_EXPORT = 7,
  FLT_OP_QUERY_PAGES = 8,
  FLT_OP_EXPORT_OPTIONS = 9,
  FLT_OP_PREPARE_IMPORT = 10
};

/* Error codes; each is also the number of its text. */
enum FLT_ERR {
  FLT_ERR_MEMORY = 24849,
  FLT_ERR_DESCRIPTION = 24850,
  FLT_ERR_FILE = 24851,
  FLT_ERR_NO_FILTER = 24853,
  FLT_ERR_NO_FORMAT = 24859,
  FLT_ERR_UNAVAILABLE = 24860,
  FLT_ERR_OPEN = 24861,
  FLT_ERR_CANCELLED = 24862,
  FLT_ERR_FP_STACK = 24863,
  FLT_ERR_PRIVILEGED = 24864,
  FLT_ERR_ARITHMETIC = 24865,
  FLT_ERR_ACCESS = 24866,
  FLT_ERR_WRITE = 24867
};

/* Request flags (FltRequest.flags). */
enum FLT_REQ_FLAGS {
  FLT_REQ_NO_DIALOG = 0x4,
  FLT_REQ_PLACE = 0x8,
  FLT_REQ_CALLER_CONTAINER = 0x10,
  FLT_REQ_RASTERISE = 0x20,
  FLT_REQ_NO_RASTERISE = 0x40,
  FLT_REQ_DATA_FILE = 0x80,
  FLT_REQ_MASK_FILE = 0x100,
  FLT_REQ_KEEP_RECT = 0x800,
  FLT_REQ_DEVICE_EXPORT = 0x2000,
  FLT_REQ_RENDERED_EXPORT = 0x4000,
  FLT_REQ_OPEN_FILE = 0x2000000,
  FLT_REQ_ROWS_TO_IMAGE = 0x4000000,
  FLT_REQ_EXACT_KINDS = 0x8000000
};

/* Status bits (FltRequest.status). */
enum {
  FLT_STATUS_NO_PLACE = 0x400,
  FLT_STATUS_PAGES = 0x1000,
  FLT_STATUS_NO_OPTIONS = 0x2000
};

/* Kinds and capabilities of a filter (FltFilterRecord.flags). */
enum FLT_KIND {
  FLT_CAN_1BIT = 0x1,
  FLT_CAN_4BIT = 0x2,
  FLT_CAN_8BIT = 0x4,
  FLT_CAN_24BIT = 0x10,
  FLT_IMPORT = 0x1000,
  FLT_EXPORT = 0x2000,
  FLT_KIND_BITMAP = 0x4000,
  FLT_KIND_VECTOR = 0x8000,
  FLT_KIND_10000 = 0x10000,
  FLT_KIND_FRAMES = 0x20000,
  FLT_KIND_40000 = 0x40000,
  FLT_KIND_80000 = 0x80000,
  FLT_CAN_16BIT = (int)0x80000000u
};

struct FltHostTable;
struct FltDeviceCallTable;
struct FltRequest;

/* Progress callback of the caller: (progress value, user value); 0 cancels. */
typedef int32_t (*FltProgressProc)(int32_t progress, uint32_t user);
struct FltRequestState;
/* The row call of a bitmap import: rows, byte distance between them, width
 * (negative: the rows run bottom-up, each next row one higher), row count
 * (0: the first call; `rows` is then a FltRequest describing the picture),
 * bits per pixel, index of the target row of the first given row (row 0 is
 * the top), progress (percent of the page), horizontal position, state.
 * Rows of 24 bits are blue, green, red; of 32 bits blue, green, red, unused.
 * 1 goes on, 0 stops. */
typedef int32_t (*FltRowProc)(const void* rows, int32_t distance, int32_t width, int32_t count, int32_t bitsPerPixel,
                              int32_t firstRow, int32_t progress, int32_t x, struct FltRequestState* state);
/* The byte writer of an export: 1 written, 0 failed or cancelled. */
typedef int32_t (*FltByteWriteProc)(const void* data, struct FltRequest* request, uint32_t count, int32_t progress,
                                    struct FltRequestState* state);
/* Seek callback of exports: (distance, origin 0 start / 1 current / 2 end, request). */
typedef int32_t (*FltSeekProc)(int32_t distance, int32_t origin, struct FltRequest* request);
union FltWriteCallback {
  FltRowProc rows;
  FltByteWriteProc bytes;
};

/* The caller's file object of an export with FLT_REQ_OPEN_FILE. */
struct FltFileObject {
  int32_t (*write)(struct FltFileObject* self, const void* data, uint32_t count); /* 1 written */
  int32_t (*seek)(struct FltFileObject* self, int32_t distance, int32_t origin);  /* 1 moved */
};

/* The request record. */
struct FltRequest {
  uint32_t size; /* sizeof(FltRequest) */
  uint32_t flags;
  uint32_t status;
  int32_t pageCount;
  int32_t page;
  int32_t frameDuration; /* milliseconds */
  int32_t width;
  int32_t height;
  int32_t bitsPerPixel;
  int32_t targetBitsPerPixel;
  int32_t xResolution; /* pixels per metre x 1000 */
  int32_t yResolution;
  uint32_t exportOption;
  const char* fileName;
  char* dataFileName;
  const char* maskFileName;
  void* source;      /* file handle, or the caller's memory block */
  const void* view;  /* import: the source bytes; export with FLT_REQ_OPEN_FILE: the caller's file object */
  void* data;        /* bitmap data: data file handle or memory block */
  void* bits;        /* import result, or an export's pixel rows */
  void* mask;        /* mask file handle */
  uint32_t sourceKind; /* manager: 1 file by name, 2 caller's file, 3 locked block */
  void* device;      /* drawing device handle */
  void* callTable;   /* the caller's table on entry; the manager's FltDeviceCallTable */
  uint32_t reserved96;
  int32_t rect[4];   /* left, top, right, bottom */
  int32_t formatId;
  int32_t error;
  char* errorText;   /* malloc'd; the caller frees it with free() */
  int32_t paletteCount;
  uint8_t* palette;  /* paletteCount x (red, green, blue) */
  FltProgressProc progress;
  union FltWriteCallback write;
  FltSeekProc seek;
  uint32_t sourceSize;
  uint32_t reserved152;
  uint32_t callerOption;
  char* optionText;
  uint32_t reserved164[3];
  char* pageText;
  int32_t pageKind;   /* 1 by the options dialogs; 2 imports a mask page */
  uint32_t optionsWord;
  void* pageInfo;
  uint32_t reserved192;
  const int32_t* rasterBlock; /* optional five words for the rasteriser */
  uint32_t reserved200[2];
  void* owner;        /* owner window of filter dialogs */
  const char* section;
  uint32_t reserved216[9];
  void* image;        /* image object of a FLT_REQ_ROWS_TO_IMAGE import */
  void* state;        /* FltRequestState */
  uint32_t userValue;
  const char* settingsFile;
  const struct FltHostTable* host;
  uint32_t reserved272[4];
  void* display;
};

/* The manager's per-request state, shared with the filter.  The fields
 * named here are the manager's; `filter` belongs to the filter. */
struct FltRequestState {
  uint32_t importStarted;
  /* Row-callback bookkeeping of the manager: a copy of the describing
   * request of the first row call, and the target it set up. */
  struct FltRequest described;
  struct FltRequest* owner;  /* the request this block belongs to */
  int32_t begun;
  uint64_t resultSize;       /* bytes of the result container */
  void* dataMapping;
  uint8_t* writePos;
  uint32_t headerSize;
  void* pixels;       /* the image's pixel handle */
  int32_t targetWidth;
  int32_t targetHeight;
  int32_t targetBits;
  uint32_t rowsSeen;
  uint8_t filter[256];
  uint32_t userValue;
  uint32_t exportDevice;
  int32_t optionA;
  int32_t grey;
  int32_t optionB;
};

/* A filter's entry point: (operation, request) -> nonzero on success. */
typedef int32_t (*FltEntryProc)(int32_t operation, struct FltRequest* request);

enum { kFltHostSlots = 139, kFltDeviceSlots = 57 };

/* The host-services table: a version word, then 139 slots in fixed order
 * (slot 0 FltImport ... slot 138 FmGetFaceInfo; the notes list them).  A
 * service whose library is not part of this build holds a stub that
 * answers 0. */
struct FltHostTable {
  uint32_t size;
  uint32_t version;
  void* slot[kFltHostSlots];
};

/* The device-call table: slot 0 is the device handle, slots 1-56 plain
 * drawing calls taking the device first (30, 53 and 56 empty). */
struct FltDeviceCallTable {
  void* slot[kFltDeviceSlots];
};

/* The record of one registered filter. */
struct FltFilterRecord {
  char* folder;
  char* library;
  char* text[6]; /* 0 description ... 5 extension patterns */
  int32_t entry;
  int32_t formatId;
  int32_t enabled;
  int32_t kind;
  uint32_t flags;
  uint32_t further;
  int32_t optionCount;
  char** options; /* each: value byte, then a zero-terminated text */
  uint32_t zero;
  FltEntryProc entryPoint;
};

/* A file-dialog list. */
struct FltDialogInfo {
  uint32_t value0;
  char* folder;
  uint32_t index;
  uint32_t value12;
  uint32_t reserved16;
  char* pairs;
  char* options;
  int32_t* ids;
  uint32_t remembered[5];
  int32_t pairCount;
};

/* The description block every filter library exports under the name
 * "IEFLT": its section name (zero-terminated), a little-endian 32-bit size
 * S and S bytes of record (signature "HALVOFILTER - A", entry number, six
 * texts, format id, flags, further word, option count, option texts). */
#define FLT_DESCRIPTION_SYMBOL "IEFLT"

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(void*) == 8 || sizeof(void*) == 4, "native pointers");
static_assert(offsetof(FltRequest, size) == 0, "size first");
static_assert(offsetof(FltRequest, flags) < offsetof(FltRequest, status), "field order");
static_assert(offsetof(FltRequest, fileName) < offsetof(FltRequest, dataFileName), "field order");
static_assert(offsetof(FltRequest, device) < offsetof(FltRequest, callTable), "field order");
static_assert(offsetof(FltRequest, formatId) < offsetof(FltRequest, error), "field order");
static_assert(offsetof(FltRequest, write) < offsetof(FltRequest, seek), "field order");
static_assert(offsetof(FltRequest, image) < offsetof(FltRequest, state), "field order");
static_assert(offsetof(FltRequest, host) < offsetof(FltRequest, display), "field order");
static_assert(sizeof(FltHostTable::slot) / sizeof(void*) == 139, "139 host slots");
static_assert(sizeof(FltDeviceCallTable::slot) / sizeof(void*) == 57, "57 device-call slots");
static_assert(offsetof(FltFilterRecord, flags) > offsetof(FltFilterRecord, formatId), "field order");
static_assert(offsetof(FltFilterRecord, entryPoint) == sizeof(FltFilterRecord) - sizeof(void*), "entry last");
#endif

#endif
