// What the registry's table lists (app/shell/hookregistry*.cpp) are
// written with.  The lists are split by layer because some layers' headers
// cannot be included together; hookregistry.cpp joins them.
//
//   constexpr HookSlot kXxxHooks[] = {
//       KINRA_HOOK_SLOT(XxxHooks, member, "the files that fill it"),
//       KINRA_HOOK_SEAM(XxxHooks, other, "why only tests fill it"),
//   };
//   ... KINRA_HOOK_TABLE(XxxHooks, "gXxxHooks", "dir/header.h", reader) ...
#pragma once

#include <cstddef>

#include "app/shell/hookregistry.h"

namespace hookregistry {

// Converts to any member type: the number of them a table's aggregate
// initialisation takes is the struct's member count.
struct AnyMember {
  template <class U>
  operator U() const;
};

template <class T, class... A>
constexpr size_t MemberCount() {
  if constexpr (requires { T{A{}..., AnyMember{}}; })
    return MemberCount<T, A..., AnyMember>();
  else
    return sizeof...(A);
}

template <class T, size_t N>
HookTable Table(const char* name, const char* type, const char* header, const void* (*live)(),
                const HookSlot (&slots)[N], const char* seam = nullptr) {
  return HookTable{
      name, type, header, live, sizeof(T), alignof(T), MemberCount<T>(), std::span<const HookSlot>(slots, N), seam};
}

}  // namespace hookregistry

#define KINRA_HOOK_SLOT(T, m, where) \
  HookSlot { #m, offsetof(T, m), sizeof(T::m), alignof(decltype(T::m)), where, nullptr }
#define KINRA_HOOK_SEAM(T, m, why) \
  HookSlot { #m, offsetof(T, m), sizeof(T::m), alignof(decltype(T::m)), "", why }
// A table: its name in the code, its header, the reader of the live table
// (null for a seam nothing reads here) and, for a table only tests fill,
// why.
#define KINRA_HOOK_TABLE(T, name, header, live, ...) \
  hookregistry::Table<T>(name, #T, header, live, k##T __VA_OPT__(, ) __VA_ARGS__)

// The parts of the registry.
std::span<const HookTable> AppHookTablesOfLower();
std::span<const HookTable> AppHookTablesOfScene();
std::span<const HookTable> AppHookTablesOfApp();
std::span<const HookTable> AppHookTablesOfShell();
