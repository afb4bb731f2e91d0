// The registry tree in memory and its text form.
//
// The file holds a first line "KINRA3D REGISTRY 1", then every key as a line
// "[ROOT\name\name]" followed by its values, one a line:
//   @=1:"text\x00"          the default value: type number, then the bytes
//   "name"=3:"\x01\x02"     a named value
//   "count"=dword:0000002a  a REG_DWORD of 4 bytes
// In quoted text '\\' and '\"' stand for themselves and "\xHH" for any byte
// outside the printable ASCII range; in key names '%HH' stands for '%', '[',
// ']' and bytes outside that range.  The reader takes any bytes: lines it does
// not understand are dropped, values of a key it could not read are dropped
// with it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/windef.h"

namespace reg {

// Limits kept as the platform keeps them.
constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
constexpr size_t kMaxDepth = 512;

struct Value {
  std::string name;
  DWORD type = 0;
  std::string data;
};

struct Key {
  std::string name;
  std::vector<std::shared_ptr<Key>> children;  // in name order, case folded
  std::vector<Value> values;                   // in the order first set
  Key* parent = nullptr;                       // only followed while not deleted
  bool deleted = false;
  bool isVolatile = false;
  bool answered = false;  // answered from the system (sysanswers.cpp): read-only, never stored
  FILETIME lastWrite = {0, 0};

  Key* Child(std::string_view n) const;
  // Adds a child in its place in the order; the name must be new.
  Key* AddChild(std::string_view n);
  void RemoveChild(Key* child);
  Value* FindValue(std::string_view n);
  void SetValue(std::string_view n, DWORD type, std::string data);
  bool DeleteValue(std::string_view n);
};

constexpr int kRootCount = 5;
// Names of the predefined roots, in the order of their numbers' low bits
// (classes root, current user, local machine, users, current config).
extern const char* const kRootNames[kRootCount];

struct Tree {
  Tree();
  std::shared_ptr<Key> roots[kRootCount];
  // Marks every key deleted, so that handles to them say so.
  void MarkDeleted();
};

// Reads the text form into an empty tree; every key read gets lastWrite.
// False when some of the text could not be read (a damaged file): what
// could be read is in the tree all the same.
bool ReadText(std::string_view text, Tree* tree, FILETIME lastWrite);
std::string WriteText(const Tree& tree);

// Compares ASCII letters without regard to case.
bool SameName(std::string_view a, std::string_view b);
int CompareNames(std::string_view a, std::string_view b);

}  // namespace reg
