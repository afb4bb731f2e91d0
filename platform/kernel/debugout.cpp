/*
 * Routes debug text to an atomically held hook or stderr, loading the pointer once so the tested
 * hook is the one called.
 */
#include "platform/kernel/debugout.h"

#include <atomic>
#include <cstdio>

namespace {
std::atomic<void (*)(LPCSTR)> g_hook{nullptr};
}

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  if (auto hook = g_hook.load()) {
    hook(text);
    return;
  }
  std::fputs(text, stderr);
}

void KernelSetDebugOutputHook(void (*hook)(LPCSTR text)) { g_hook.store(hook); }
