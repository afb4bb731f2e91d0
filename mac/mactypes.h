// Basic types of the compatibility layer that the engine and the application
// core are written against: status codes, length-prefixed strings, pointer
// blocks and handles, four-character codes and file locations.
#pragma once

#include <cstddef>
#include <cstdint>

// Status codes are 32-bit throughout this layer: 0 success, Macintosh-style
// negative codes for memory and files, engine codes with the kind in the
// high 16 bits.
typedef int32_t OSErr;
typedef int32_t OSStatus;
typedef uint8_t Boolean;

// Status codes shared by several modules.
enum : OSErr {
  noErr = 0,
  memFailErr = -1,  // the memory calls of this layer report -1
  eofErr = -39,
  fnfErr = -43,
  fLckdErr = -45,
  memFullErr = -108,
  userCanceledErr = -128,
  kPlatformFileErr = 1,  // any failure of the platform's file calls
};

// Pointer blocks and handles.  A Handle is the address of a master block
// that holds the native address of the data block.
typedef char* Ptr;
typedef Ptr* Handle;
typedef void (*GrowZoneProcPtr)();

// Length-prefixed strings: byte 0 is the length, the characters follow,
// there is no terminator.  Str255 holds up to 255 characters; the smaller
// buffers are the fixed name fields of records (a 32-byte name holds 31).
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str31[32];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;
typedef const unsigned char* ConstStr255Param;

// Character capacities of the fixed string fields.
enum : int {
  kStr255Capacity = 255,
  kStr63Capacity = 63,
  kStr31Capacity = 31,
};

// Four-character codes held in records are 32-bit numbers with the first
// character in the high byte ("rle " is 0x726C6520).
typedef uint32_t OSType;
typedef uint32_t FourCharCode;
typedef uint32_t ResType;

constexpr OSType FourCC(const char (&s)[5]) {
  return ((uint32_t)(uint8_t)s[0] << 24) | ((uint32_t)(uint8_t)s[1] << 16) |
         ((uint32_t)(uint8_t)s[2] << 8) | (uint32_t)(uint8_t)s[3];
}

// The file location.  Its stored form is 72 bytes: volume (32-bit), folder
// id (32-bit), name (64-byte length-prefixed string of at most 63
// characters).  In memory the volume word is pointer-sized, because a
// document's location keeps a native pointer there, and the full path of any
// length is kept beside the name: `fullPath` points at an interned copy that
// lives as long as the process, so the record can still be copied whole.
// Use TbFileSpecSetPath / TbFileSpecPath (mac/files.h) rather than the
// fields when a path is meant.
struct FileSpec {
  intptr_t volume;
  int32_t folderId;
  unsigned char name[64];
  const char* fullPath;
};

enum : int { kFileSpecStoredSize = 72 };

struct MacPoint {
  int16_t v;
  int16_t h;
};
