#include "platform/kernel/kobject.h"

#include <mutex>
#include <unordered_set>

namespace kernel {

namespace {
// Live objects.  A handle is looked up here before it is used, so a closed
// or made-up handle is refused instead of being followed.
std::mutex g_lock;
std::unordered_set<KernelObject*>& Live() {
  static auto* live = new std::unordered_set<KernelObject*>();
  return *live;
}
}  // namespace

KernelObject* LookupObject(HANDLE h, ObjectKind kind) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  auto* object = static_cast<KernelObject*>(h);
  std::lock_guard<std::mutex> guard(g_lock);
  if (!Live().count(object) || object->kind != kind) return nullptr;
  return object;
}

HANDLE RegisterObject(KernelObject* object) {
  std::lock_guard<std::mutex> guard(g_lock);
  Live().insert(object);
  return static_cast<HANDLE>(object);
}

bool UnregisterObject(HANDLE h) {
  auto* object = static_cast<KernelObject*>(h);
  std::lock_guard<std::mutex> guard(g_lock);
  return Live().erase(object) != 0;
}

}  // namespace kernel
