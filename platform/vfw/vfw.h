// The AVI file library: AVI 1.0 movie files ("RIFF" "AVI " with "hdrl",
// one "strl" per stream, "movi" and an "idx1" index) on the RIFF layer of
// platform/mmio, compressed streams over a small codec table (uncompressed
// "DIB " and Motion JPEG "MJPG"), and reading movies back for previews and
// playback (formats, raw samples and decoded frames).
//
// Files and streams are reference counted: a stream holds its file, a
// compressed stream holds its source.  A file being written is finished
// (index, headers and sizes) when its last reference goes, so a movie
// released after a failed write is still a valid movie of the frames that
// went in.  Sizes and counts are 64-bit inside; the RIFF sizes are 32-bit,
// so a write that would take the file past the size limit is refused with
// AVIERR_FILEWRITE and nothing of it is written.
#pragma once

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"

#ifndef KINRA_HRESULT_DEFINED
#define KINRA_HRESULT_DEFINED
typedef LONG HRESULT;
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
typedef GUID CLSID;
#endif

#ifndef OF_READ
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_CREATE 0x1000
#endif

#define KINRA_VFW_FOURCC(a, b, c, d) \
  ((DWORD)(BYTE)(a) | ((DWORD)(BYTE)(b) << 8) | ((DWORD)(BYTE)(c) << 16) | ((DWORD)(BYTE)(d) << 24))

constexpr DWORD streamtypeVIDEO = KINRA_VFW_FOURCC('v', 'i', 'd', 's');
constexpr DWORD streamtypeAUDIO = KINRA_VFW_FOURCC('a', 'u', 'd', 's');
constexpr DWORD kVfwHandlerDIB = KINRA_VFW_FOURCC('D', 'I', 'B', ' ');
constexpr DWORD kVfwHandlerMJPG = KINRA_VFW_FOURCC('M', 'J', 'P', 'G');
constexpr DWORD kVfwCompressionMJPG = kVfwHandlerMJPG;

// Results: 0, or an error with the interface facility.
#define AVIERR_OK 0
#define MAKE_AVIERR(e) ((HRESULT)(0x80040000u | (0x4000u + (e))))
#define AVIERR_UNSUPPORTED MAKE_AVIERR(101)
#define AVIERR_BADFORMAT MAKE_AVIERR(102)
#define AVIERR_MEMORY MAKE_AVIERR(103)
#define AVIERR_INTERNAL MAKE_AVIERR(104)
#define AVIERR_BADFLAGS MAKE_AVIERR(105)
#define AVIERR_BADPARAM MAKE_AVIERR(106)
#define AVIERR_BADSIZE MAKE_AVIERR(107)
#define AVIERR_BADHANDLE MAKE_AVIERR(108)
#define AVIERR_FILEREAD MAKE_AVIERR(109)
#define AVIERR_FILEWRITE MAKE_AVIERR(110)
#define AVIERR_FILEOPEN MAKE_AVIERR(111)
#define AVIERR_COMPRESSOR MAKE_AVIERR(112)
#define AVIERR_NOCOMPRESSOR MAKE_AVIERR(113)
#define AVIERR_READONLY MAKE_AVIERR(114)
#define AVIERR_NODATA MAKE_AVIERR(115)
#define AVIERR_BUFFERTOOSMALL MAKE_AVIERR(116)
#define AVIERR_CANTCOMPRESS MAKE_AVIERR(117)
#define AVIERR_ERROR MAKE_AVIERR(199)

// Sample flags (AVIStreamWrite) and index flags.
#define AVIIF_KEYFRAME 0x00000010
// AVICOMPRESSOPTIONS flags.
#define AVICOMPRESSF_KEYFRAMES 0x00000004
#define AVICOMPRESSF_VALID 0x00000008
// The default quality of a compressor (dwQuality).
#define ICQUALITY_DEFAULT (-1)
#define ICQUALITY_HIGH 10000

struct AVIFILE;
struct AVISTREAM;
struct AVIGETFRAME;
typedef AVIFILE* PAVIFILE;
typedef AVISTREAM* PAVISTREAM;
typedef AVIGETFRAME* PGETFRAME;

// A stream's description (in memory only; the stored header is written
// field by field).
struct AVISTREAMINFOA {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  DWORD dwCaps;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwInitialFrames;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  RECT rcFrame;
  DWORD dwEditCount;
  DWORD dwFormatChangeCount;
  char szName[64];
};
typedef AVISTREAMINFOA AVISTREAMINFO;

// AVIFILEINFOA.dwCaps.
#define AVIFILECAPS_CANREAD 0x00000001
#define AVIFILECAPS_CANWRITE 0x00000002

struct AVIFILEINFOA {
  DWORD dwMaxBytesPerSec;
  DWORD dwFlags;
  DWORD dwCaps;
  DWORD dwStreams;
  DWORD dwSuggestedBufferSize;
  DWORD dwWidth;
  DWORD dwHeight;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwLength;
  DWORD dwEditCount;
  char szFileType[64];
};
typedef AVIFILEINFOA AVIFILEINFO;

// The compressor choice.  fccHandler picks the codec: "DIB " (or 0) stores
// frames as they are, "MJPG" compresses them as JPEG images at dwQuality
// (0..10000, ICQUALITY_DEFAULT for 7500); the system's encoders (libavcodec:
// "H264", "FMP4", "FFV1", "HFYU" where the machine has them) take the
// quality, a key frame every dwKeyFrameEvery frames (AVICOMPRESSF_KEYFRAMES;
// 0: the first frame alone) and a data rate of dwBytesPerSecond kilobytes
// per second (AVICOMPRESSF_DATARATE; the compressor page's unit), as
// docs/avi.md tells.
struct AVICOMPRESSOPTIONS {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwKeyFrameEvery;
  DWORD dwQuality;
  DWORD dwBytesPerSecond;
  DWORD dwFlags;
  LPVOID lpFormat;
  DWORD cbFormat;
  LPVOID lpParms;
  DWORD cbParms;
  DWORD dwInterleaveEvery;
};
typedef AVICOMPRESSOPTIONS* LPAVICOMPRESSOPTIONS;

// Counts users of the library; files work whether or not it was started.
void AVIFileInit();
void AVIFileExit();

// Opens a movie for reading (OF_READ), or makes a new one (OF_CREATE with
// OF_WRITE or OF_READWRITE; an existing file is replaced).  The handler is
// ignored: every file is AVI.  AVIERR_FILEOPEN when the file cannot be
// opened or made, AVIERR_BADFORMAT when it is not a movie we can read.
// A movie cut short (the file ends before its RIFF size says) opens for
// reading with the samples its "movi" list holds whole (VfwFileIsCut);
// asked for with OF_WRITE or OF_READWRITE and no OF_CREATE it is refused
// with AVIERR_READONLY, and one without a single whole sample with
// AVIERR_BADFORMAT.
HRESULT AVIFileOpenA(PAVIFILE* ppfile, LPCSTR szFile, UINT uMode, const CLSID* lpHandler);
#define AVIFileOpen AVIFileOpenA
// One reference more; the new count.
ULONG AVIFileAddRef(PAVIFILE pfile);
// One reference less; the last one finishes a written file and closes it.
// The count left (0 for null).
ULONG AVIFileRelease(PAVIFILE pfile);
// The file's description, up to lSize bytes of it.
HRESULT AVIFileInfoA(PAVIFILE pfile, AVIFILEINFOA* pfi, LONG lSize);
#define AVIFileInfo AVIFileInfoA
// Adds a stream to a file being written (before its first frame);
// AVIERR_READONLY on a file opened for reading.
HRESULT AVIFileCreateStreamA(PAVIFILE pfile, PAVISTREAM* ppavi, AVISTREAMINFOA* psi);
#define AVIFileCreateStream AVIFileCreateStreamA
// The lParam-th stream of the type (0: any type), with a reference;
// AVIERR_NODATA when there is none.
HRESULT AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam);

// Makes a stream that compresses what is written to it with the codec the
// options name and writes it into the source stream.  AVIERR_NOCOMPRESSOR
// for a codec the table does not hold.
HRESULT AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM ppsSource, AVICOMPRESSOPTIONS* lpOptions,
                                CLSID* pclsidHandler);
ULONG AVIStreamAddRef(PAVISTREAM pavi);
ULONG AVIStreamRelease(PAVISTREAM pavi);
HRESULT AVIStreamInfoA(PAVISTREAM pavi, AVISTREAMINFOA* psi, LONG lSize);
#define AVIStreamInfo AVIStreamInfoA
// Sets the format once, before the first sample.  On a compressed stream
// the format is that of the frames given (a 24-bit or 32-bit uncompressed
// DIB header, or 8 bits and less with its colour table); the source stream
// gets the codec's format.  AVIERR_BADFORMAT for what the codec cannot take.
HRESULT AVIStreamSetFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG cbFormat);
// The stored format: with lpFormat null only its size in *lpcbFormat.
HRESULT AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG* lpcbFormat);
// Writes one sample at lStart, which must be the stream's next sample (0, 1,
// ...).  On a compressed stream the buffer holds the frame's rows as the
// format describes.  AVIERR_FILEWRITE when the file would pass its size
// limit or the write failed; nothing is then added.
HRESULT AVIStreamWrite(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, DWORD dwFlags,
                       LONG* plSampWritten, LONG* plBytesWritten);
// Reads sample lStart as stored.  With lpBuffer null only its size in
// *plBytes; AVIERR_BUFFERTOOSMALL when the buffer is short.
HRESULT AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer, LONG* plBytes,
                      LONG* plSamples);
LONG AVIStreamStart(PAVISTREAM pavi);
// The number of samples (-1 for null).
LONG AVIStreamLength(PAVISTREAM pavi);

// Decodes frames of a video stream into packed bottom-up 24-bit DIBs (the
// header, then the rows).  Null when the stream's format is not one we can
// decode; lpbiWanted must be null or ask for 24 bits.
PGETFRAME AVIStreamGetFrameOpen(PAVISTREAM pavi, LPBITMAPINFOHEADER lpbiWanted);
// The frame at lPos, valid until the next call or the close; null when it
// cannot be read or decoded.
LPVOID AVIStreamGetFrame(PGETFRAME pg, LONG lPos);
HRESULT AVIStreamGetFrameClose(PGETFRAME pg);

// Our own: the largest file, in bytes, that a writer makes (default and
// upper bound 0x7FFFFFFF, the span the RIFF layer's offsets reach; the
// format's own size fields would allow 4 GiB).  Tests lower it to see a
// movie stop at the limit.  Returns the previous value.
ULONGLONG VfwSetFileSizeLimit(ULONGLONG bytes);
ULONGLONG VfwGetFileSizeLimit();
// TRUE for a file opened for reading that was cut short (read only, its
// streams as long as the whole samples found).
BOOL VfwFileIsCut(PAVIFILE pfile);
// The name of a video stream's codec for a user: the system's name for it
// with its FourCC ("H.264 / AVC / ... (H264)"), or the FourCC alone when
// the system knows none.  FALSE for a stream that is no video stream.
BOOL VfwStreamCodecName(PAVISTREAM pavi, LPSTR name, LONG size);
// Whether this machine decodes a video stream's frames (its codec is the
// library's own or one the system decodes).
BOOL VfwStreamCanDecode(PAVISTREAM pavi);
// TRUE when the movie at `path` opens but the codec of its first video
// stream is not on this machine; its name (VfwStreamCodecName) in `name`.
BOOL VfwMovieMissingCodec(LPCSTR path, LPSTR name, LONG size);
// The compressor list (the library's own codecs, then the system's
// encoders this machine has): the FourCC and name of entry `index`; FALSE
// past the end.
BOOL VfwCompressorAt(int index, DWORD* handler, LPSTR name, LONG size);

// ---------------------------------------------------------------------------
// The compressor choice dialog.  Our own dialog over the compressor list
// ("DIB " uncompressed, "MJPG" Motion JPEG, then the system's encoders the
// machine has: VfwCompressorAt): a list of the compressors, the quality
// (0..10000) and, with the choices ICMF_CHOOSE_KEYFRAME and
// ICMF_CHOOSE_DATARATE, a key-frame interval and a data rate (KB a
// second); the fields the chosen compressor does not take are disabled.
// It runs modally on the calling (user-interface) thread.

typedef HANDLE HIC;

struct COMPVARS {
  LONG cbSize;
  DWORD dwFlags;
  HIC hic;
  DWORD fccType;
  DWORD fccHandler;
  LPBITMAPINFO lpbiIn;
  LPBITMAPINFO lpbiOut;
  LPVOID lpBitsOut;
  LPVOID lpBitsPrev;
  LONG lFrame;
  LONG lKey;
  LONG lDataRate;
  LONG lQ;
  LONG lKeyCount;
  LPVOID lpState;
  LONG cbState;
};
typedef COMPVARS* PCOMPVARS;

#define ICMF_COMPVARS_VALID 0x00000001
#define ICMF_CHOOSE_KEYFRAME 0x0001
#define ICMF_CHOOSE_DATARATE 0x0002
#define ICMF_CHOOSE_PREVIEW 0x0004
#define ICMF_CHOOSE_ALLCOMPRESSORS 0x0008
#define AVICOMPRESSF_INTERLEAVE 0x00000001
#define AVICOMPRESSF_DATARATE 0x00000002

// Control ids of the dialog (for scripted input).
enum : int {
  kVfwChooseList = 100,
  kVfwChooseQuality = 101,
  kVfwChooseKey = 102,
  kVfwChooseDataRate = 103,
  kVfwChooseSample = 104,  // the sample frame's area
};

// Shows the dialog owned by `owner` with the record's handler, quality,
// key-frame interval and data rate (when dwFlags has ICMF_COMPVARS_VALID),
// and the sample frame `lpInput` (a packed DIB, 1 to 32 bits) drawn beside
// the list, scaled to fit its area with its proportions kept (an empty
// sunken area without one).  OK:
// TRUE with fccHandler, lQ, lKey and lDataRate set (fccType 'vidc', hic a
// token that ICCompressorFree releases, ICMF_COMPVARS_VALID).  Cancel, or a
// record whose cbSize is not sizeof(COMPVARS): FALSE with the record as
// passed.  `lpData` and the title (null: "Video Compression") as given.
BOOL ICCompressorChoose(HWND owner, UINT uiFlags, LPVOID lpInput, LPVOID lpData, PCOMPVARS pc, LPSTR lpszTitle);
// Releases what the dialog took into the record (its token); the record's
// choice stays.
void ICCompressorFree(PCOMPVARS pc);
// The compressor dialog being shown, or null (for tests and for closing it
// from its owner).
HWND ICCompressorChooseWindow();
