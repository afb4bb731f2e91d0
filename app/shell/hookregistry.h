// The registry of the program's call tables (the structs of function
// pointers a lower layer calls up through, filled by the program's
// start-up) and the check of their connections.
//
// A new table is declared in its layer's header, listed in
// app/shell/hookregistry.cpp (one KINRA_HOOK_SLOT per member) and filled
// by the start-up (app/shell/connect*.cpp, startup.cpp, vexaapp.cpp).
// The registry's tests refuse a table or a member the registry does not
// list; `kinra3d --check-connections` refuses a slot the start-up leaves
// empty unless app/shell/unconnected.txt (nothing to call on this platform)
// or app/shell/pending.txt (not connected yet) lists it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// One member of a call table.
struct HookSlot {
  const char* name;
  size_t offset;
  size_t size;
  size_t align;
  // The non-test sources that fill it ("" when none was found).
  const char* filledIn;
  // Set for a test seam (why only tests fill it): it leaves the check.
  const char* seam;
};

// One call table.
struct HookTable {
  // The name the code reaches it by: the global's name, or the struct's
  // for a table behind a getter and setter.
  const char* name;
  const char* type;
  const char* header;
  // The live table (its bytes); null for a test seam nothing reads here.
  const void* (*live)();
  size_t size;
  size_t align;
  // The number of members the struct's aggregate initialisation takes.
  size_t memberCount;
  std::span<const HookSlot> slots;
  // Set for a table only tests fill (why): it leaves the check.
  const char* seam;
};

std::span<const HookTable> AppHookTables();

// "table.member".
std::string AppHookSlotName(const HookTable& table, const HookSlot& slot);
// A slot is empty when every byte of it in the live table is zero (a table
// without a reader counts as empty).
bool AppHookSlotEmpty(const HookTable& table, const HookSlot& slot);

// One line of a slot list: "table.member  text".
struct HookListEntry {
  std::string slot;
  std::string text;
  int line;
};
// The entries of a list's text: blank lines and lines starting with '#'
// are skipped; a line without a text after its slot goes to `errors`.
std::vector<HookListEntry> AppParseHookList(const char* text, std::vector<std::string>* errors);

// The outcome of a check over the live tables.
struct HookCheckReport {
  std::vector<std::string> empty;     // every empty slot, in registry order
  std::vector<std::string> allowed;   // empty and in the unconnected list
  std::vector<std::string> pending;   // empty and in the pending list
  std::vector<std::string> unlisted;  // empty and in neither list: a failure
  std::vector<std::string> filled;    // listed but filled: a failure
  std::vector<std::string> errors;    // unknown or twice-listed names, bad lines: failures
  bool ok() const { return unlisted.empty() && filled.empty() && errors.empty(); }
};
HookCheckReport AppCheckHookConnections(const char* unconnectedList, const char* pendingList);

// The lists compiled into the program (app/shell/unconnected.txt and
// pending.txt).
extern const char kAppUnconnectedHooks[];
extern const char kAppPendingHooks[];

// The check over the compiled-in lists, printed to `out`: every empty slot
// one line each ("table.member", marked "allowed" or "pending" when
// listed), then each failure.  0 when the check passes, 1 otherwise.
int AppRunConnectionCheck(FILE* out);
// Where the program found its manual, palettes and plug-ins (one line
// each, "NOT FOUND" for none) and each plug-in the filter manager lists.
void AppReportShippedFiles(FILE* out);
