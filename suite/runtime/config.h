// The suite configuration: the configuration folder that the registry value
// "ConfigDir" names, the three ini files in it (ridozira.ini for the
// application settings, halvoprn.ini for printing, duvarozi.ini for fonts),
// and one accessor per setting.
//
// Paths are POSIX paths: '/' separates and '\' is accepted on input; the
// case of every path is kept.  The folder is found on first use and never
// read again; most settings are read once and kept for the process (see
// each accessor).  Setters write the file but do not change a kept value.
#pragma once

#include "platform/base/windef.h"

// Writes what a first start needs, leaving everything that exists alone:
// the registry value ConfigDir (the kernel's configuration folder, created
// when missing), and in the folder it names ridozira.ini with its [Config]
// folder keys and defaults, halvoprn.ini, duvarozi.ini, and the sub-folders
// the folder keys name.  The application calls it at start, before any
// accessor.  1 on success, 0 when the folder or a file cannot be made.
BOOL CfgEnsureDefaults();

// Forgets the folder, the paths and every kept value, and puts the suite
// name and version back to their defaults: the state of a fresh process.
// For tests, which point the configuration folder elsewhere between cases.
void CfgResetForTests();

// Finds the configuration: 1 when it was found (at once when it was found
// before), else 0.  With `warn` a task-modal box tells what is missing.
BOOL CfgInit(BOOL warn);
BOOL CfgInitWithWarnings();
// The suite name (default "Sketra", up to 80 characters) and version
// (default "6.0", up to 10) of the registry key
// HKEY_LOCAL_MACHINE\SOFTWARE\Halvo\<name>\<version>; 1.
BOOL CfgSetSuiteName(LPCSTR name);
BOOL CfgSetSuiteVersion(LPCSTR version);

// The configuration folder (with its trailing '/') and the ini paths, cut to
// size - 1 characters; each returns the length copied (0 while the
// configuration is missing).
int CfgGetConfigDir(LPSTR buffer, int size);
int CfgGetConfigDir2(LPSTR buffer, int size);
int CfgGetAppIniPath(LPSTR buffer, int size);
int CfgGetPrnIniPath(LPSTR buffer, int size);
int CfgGetFntIniPath(LPSTR buffer, int size);

// Settings of ridozira.ini.  "Kept" ones are read on the first call only.
// The unused arguments are what some callers pass.
int CfgGetUseClippingForFills(int reserved = 0);  // [Config], default 3, kept
BOOL CfgSetUseClippingForFills(int value);
BOOL CfgGetDisplayClippedBitmapsWithMask();        // 0 or 1, default 0, kept
BOOL CfgGetBigPalette();                           // 0 or 1, default 0, kept
BOOL CfgGetBigToolbox();                           // 0 or 1, default 0
BOOL CfgGetFontRasterizer(int unused = 1);         // 0 or 1, default 1, kept
BOOL CfgGetTTFOptimization(int unused = 1);        // 0 or 1, default 1, kept
int CfgGetTextureMaxSize();                        // default 257, kept
BOOL CfgGetCPUForBitmapDisplayStretch();           // 0 or 1, default 1
BOOL CfgGetCPUForBitmapDisplayShrink();            // 0 or 1, default 1
// [Config] Language into the buffer (default "English"); its length.
int CfgGetLanguage(LPSTR buffer, int size);
// [Debug] 3DLook, 0 or 1, default 1 (also without a configuration), forced
// to 0 on a screen of fewer than 16 colours; kept.  Never warns.
BOOL CfgGet3DLook(int unused = 1);
// [Debug] Assert, 0 or 1, default 1 (also without a configuration); kept.
// Never warns.
BOOL CfgGetAssert();
// [DisplayInfo] ScreenScaleFactorX / Y, the caller's value as default; kept.
// The setters write the value with "%f".
double CfgGetScreenScaleFactorX(double defaultValue);
double CfgGetScreenScaleFactorY(double defaultValue);
BOOL CfgSetScreenScaleFactorX(double value);
BOOL CfgSetScreenScaleFactorY(double value);
// [TempPaths] Cleanup, default 0.
int CfgGetTempCleanup();
BOOL CfgSetTempCleanup(int value);
// [TempPaths] key "<index>": a folder, empty by default; its length.  The
// setter deletes the key for a null path.
int CfgGetTempPath(int index, LPSTR buffer, int size);
BOOL CfgSetTempPath(int index, LPCSTR path);
// [Scanner] ScanTransferMode: 0, 1 or 2; any other stored value reads 0.
int CfgGetScanTransferMode();
BOOL CfgSetScanTransferMode(int value);

// The options of the clipboard metafile export, section
// [ClipboardHalvoMetafile] of ridozira.ini: 35 words, the last five unused.
struct ClipboardMetafileOptions {
  LONG fountainSteps;         // FountainSteps, 20
  LONG calligraphicPen;       // CalligraphicPen, 0
  LONG bitmaps1Bit;           // 1BitBitmaps, 1
  LONG bitmaps8Bit;           // 8BitBitmaps, 1
  LONG bitmaps24Bit;          // 24BitBitmaps, 1
  LONG compressedBitmaps;     // CompressedBitmaps, 1
  LONG monoBitmapFills;       // MonoBitmapFills, 0
  LONG fountainFills;         // FountainFills, 0
  LONG vectorFills;           // VectorFills, 0
  LONG bezierCurves;          // BezierCurves, 1
  LONG holeSubpaths;          // HoleSubpaths, 1
  LONG rectsAndEllipses;      // RectsAndEllipses, 1
  LONG rotatedRectangles;     // RotatedRectangles, 1
  LONG roundedRectangles;     // RoundedRectangles, 1
  LONG rotatedEllipses;       // RotatedEllipses, 1
  LONG ellipticalArcs;        // EllipticalArcs, 1
  LONG penStyle;              // PenStyle, 1
  LONG textCharacter;         // TextCharacter, 1
  LONG text;                  // Text, 1
  LONG rotatedText;           // RotatedText, 1
  LONG textInRectangle;       // TextInRectangle, 1
  LONG textInParallelogram;   // TextInParallelogram, 1
  LONG textInPerspective;     // TextInPerspective, 1
  LONG exactText;             // ExactText, 0
  LONG outlineSeparate;       // OutlineSeperate, 0
  LONG binaryBitmaps;         // BinaryBitmaps, 0
  LONG wireFrameOnly;         // WireFrameOnly, 0
  LONG vectorMaxPolygonSize;  // VectorMaxPolygonSize, 4096
  LONG miterLimit;            // MiterLimit, 0
  LONG curveFlatness;         // CurveFlatness, 0
  LONG reserved[5];
};
// Clears the record and fills it from the file as it stands (defaults while
// the configuration is missing; it does not search for it).  Values are
// kept as stored.  A null record is ignored.
void CfgReadClipboardMetafileOptions(ClipboardMetafileOptions* options);

// Folder values of [Config] in ridozira.ini, each defaulting to the
// configuration folder: made absolute against it, with a trailing '/', read
// once and kept.  Each copies at most size - 1 characters and returns the
// number copied.
int CfgGetCustomDir(LPSTR buffer, int size);
int CfgGetDataDir(LPSTR buffer, int size);
int CfgGetProgramsDir(LPSTR buffer, int size);
int CfgGetFontsDir(LPSTR buffer, int size);
int CfgGetFiltersDir(LPSTR buffer, int size);
int CfgGetTextureDir(LPSTR buffer, int size);
int CfgGetVexaDir(LPSTR buffer, int size);  // this program's own folder
// The folders of the suite's sibling programs, keys "Sibling1Dir" to
// "Sibling9Dir" (which 1 to 9); 0 for any other number.
#define CFG_SIBLING_COUNT 9
int CfgGetSiblingDir(int which, LPSTR buffer, int size);

// [Config] <name>Dir of ridozira.ini, made absolute against the
// configuration folder (default: the folder itself), with a trailing '/';
// the length, or 0 when it does not fit in size - 1 characters.  Read on
// every call.
int CfgGetDir(LPSTR buffer, int size, LPCSTR name);

// Settings of an ini file the caller names (null: ridozira.ini).
// [Config] UserPalette: read absolute against the file's folder, default the
// custom folder and "palmeros.cpl"; written relative when it lies inside
// that folder.  Lengths, 0 when the value does not fit.
int CfgGetUserPalette(LPSTR buffer, int size, LPCSTR iniFile);
BOOL CfgSetUserPalette(LPCSTR path, LPCSTR iniFile);
// [Config] PaintArea (default "pntarea.bmp") and RollupPaintArea (default
// "pnt_roll.bmp"), as stored.
int CfgGetPaintArea(LPSTR buffer, int size, LPCSTR iniFile);
BOOL CfgSetPaintArea(LPCSTR value, LPCSTR iniFile);
int CfgGetRollupPaintArea(LPSTR buffer, int size, LPCSTR iniFile);
BOOL CfgSetRollupPaintArea(LPCSTR value, LPCSTR iniFile);
// [Texture] TextureLib: read absolute, default empty; written as given.
int CfgGetTextureLib(LPSTR buffer, int size, LPCSTR iniFile);
BOOL CfgSetTextureLib(LPCSTR path, LPCSTR iniFile);

// Keys of duvarozi.ini, sections [FontMapV20] and [PSResidentFonts]; empty
// by default.  The length of the value.
int CfgGetFontMap(LPCSTR key, LPSTR buffer, int size);
int CfgGetPSResidentFont(LPCSTR key, LPSTR buffer, int size);

// "RollupSettings".
LPCSTR CfgGetRollupSettingsSection();
// The programs folder followed by the media browser's file name; the length,
// 0 when it does not fit.
int CfgGetMediaBrowserPath(LPSTR buffer, int size);
// Starts the media browser without its welcome screen (SW_SHOW); 1 when the
// program start reports success (32 or more).  The command line is the
// program's path (between double quotes when it holds blanks) and the
// switch.
BOOL CfgStartMediaBrowser();
// How a program is started, with the platform's result convention (32 or
// more on success).  The window system has no program start of its own, so
// the application installs one; unset, every start fails with 0.
typedef UINT (*CfgProgramStarter)(LPCSTR commandLine, UINT show);
void CfgSetProgramStarter(CfgProgramStarter starter);
// The program path that the suite's tour program registered in the system
// profile ([Halvo Tour] Program of win.ini); empty when absent.  The length.
int CfgGetTourProgramPath(LPSTR buffer, int size);

// The number of colours the screen shows: with b bits per pixel times
// planes, the palette size of a palette screen or 2^b below 15 bits, 2^b up
// to 24 bits, 16777216 above; 0 when no screen context can be had.
LONG RtGetScreenColorCount();
