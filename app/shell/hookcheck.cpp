// The check of the call tables' connections over the registry.
#include <cstring>
#include <map>
#include <set>

#include "app/shell/hookregistry.h"

// Tells which slots of the registry's call tables the running program has left empty, and whether
// the two slot lists account for them. A slot counts as empty when its bytes in the live table are
// all zero, so the check has to run after the start-up has filled the tables. Registry and lists
// meet only through the "table.member" text built here, which must match a list's spelling
// exactly. The check first walks the registry, then reads each list against what it found, and
// last sorts the empty slots by list; the runner prints that report and turns it into an exit
// code.
std::string AppHookSlotName(const HookTable& table, const HookSlot& slot) {
  return std::string(table.name) + "." + slot.name;
}

bool AppHookSlotEmpty(const HookTable& table, const HookSlot& slot) {
  const void* live = table.live ? table.live() : nullptr;
  if (!live) return true;
  // The slot is read as raw bytes at its offset, so one test serves function pointers of every
  // signature; a single nonzero byte makes it filled.
  const unsigned char* bytes = static_cast<const unsigned char*>(live) + slot.offset;
  for (size_t i = 0; i < slot.size; ++i)
    if (bytes[i]) return false;
  return true;
}

// Cuts the text at newlines and each line at its first run of blanks. For "gVwHooks.drawIcon  no
// icon" the name ends at 17 and the text starts at 19, giving the slot "gVwHooks.drawIcon" and the
// text "no icon". A null text gives no entries.
std::vector<HookListEntry> AppParseHookList(const char* text, std::vector<std::string>* errors) {
  std::vector<HookListEntry> entries;
  if (!text) return entries;
  int number = 0;
  const char* p = text;
  while (*p) {
    const char* end = std::strchr(p, '\n');
    if (!end) end = p + std::strlen(p);
    std::string line(p, end);
    // A last line without a newline ends at the terminator; p then stays on it and the loop stops.
    p = *end ? end + 1 : end;
    // Counted before blank lines and '#' lines are skipped, so the number in a message is the
    // line's place in the file.
    ++number;
    // '\r' counts as a blank here and below, so a list with CR LF line ends yields the same names
    // and texts.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const size_t nameEnd = line.find_first_of(" \t\r", first);
    const std::string slot = line.substr(first, nameEnd == std::string::npos ? std::string::npos : nameEnd - first);
    std::string reason;
    if (nameEnd != std::string::npos) {
      const size_t from = line.find_first_not_of(" \t\r", nameEnd);
      const size_t to = line.find_last_not_of(" \t\r");
      if (from != std::string::npos) reason = line.substr(from, to - from + 1);
    }
    // Only the presence of a dot is tested here; whether the name exists is decided against the
    // registry in AppCheckHookConnections.
    if (reason.empty() || slot.find('.') == std::string::npos) {
      if (errors) errors->push_back("line " + std::to_string(number) + ": not \"table.member  text\": " + line);
      continue;
    }
    entries.push_back({slot, reason, number});
  }
  return entries;
}

HookCheckReport AppCheckHookConnections(const char* unconnectedList, const char* pendingList) {
  HookCheckReport report;
  // Every slot the check looks at, and whether it is empty.
  std::map<std::string, bool> slots;
  std::set<std::string> seams;
  for (const HookTable& table : AppHookTables()) {
    for (const HookSlot& slot : table.slots) {
      const std::string name = AppHookSlotName(table, slot);
      // A seam on the table takes out all its slots, one on a slot only that slot. The names are
      // kept so that a list naming one gets its own message.
      if (table.seam || slot.seam) {
        seams.insert(name);
        continue;
      }
      const bool empty = AppHookSlotEmpty(table, slot);
      slots[name] = empty;
      if (empty) report.empty.push_back(name);
    }
  }
  std::map<std::string, char> listed;  // 'u' unconnected, 'p' pending
  // Needs the registry walk finished, since it looks names up in both seams and slots. Seams are
  // tested first because they are absent from slots and would otherwise be reported as unknown.
  auto readList = [&](const char* text, const char* file, char kind) {
    std::vector<std::string> errors;
    for (const HookListEntry& e : AppParseHookList(text, &errors)) {
      const std::string where = std::string(file) + " line " + std::to_string(e.line) + ": ";
      if (seams.count(e.slot)) {
        report.errors.push_back(where + e.slot + " is a test seam, not a slot the program fills");
      } else if (!slots.count(e.slot)) {
        report.errors.push_back(where + e.slot + " is no slot of the registry");
      } else if (listed.count(e.slot)) {
        report.errors.push_back(where + e.slot + " is listed twice");
      } else {
        listed[e.slot] = kind;
        // The name is known to be in slots at this point, so the lookup inserts nothing. A listed
        // slot that has since been filled fails the check, which forces its line out of the list.
        if (!slots[e.slot]) report.filled.push_back(e.slot + " (" + file + ")");
      }
    }
    for (const std::string& error : errors) report.errors.push_back(std::string(file) + " " + error);
  };
  // Both calls share the listed map: a name in both files keeps 'u' from this first one, and the
  // second reports it as listed twice.
  readList(unconnectedList, "unconnected.txt", 'u');
  readList(pendingList, "pending.txt", 'p');
  // Each empty slot goes to exactly one of the three groups, in registry order, so their sizes add
  // up to that of report.empty.
  for (const std::string& name : report.empty) {
    const auto it = listed.find(name);
    if (it == listed.end())
      report.unlisted.push_back(name);
    else if (it->second == 'u')
      report.allowed.push_back(name);
    else
      report.pending.push_back(name);
  }
  return report;
}

int AppRunConnectionCheck(FILE* out) {
  const HookCheckReport report = AppCheckHookConnections(kAppUnconnectedHooks, kAppPendingHooks);
  const std::set<std::string> allowed(report.allowed.begin(), report.allowed.end());
  const std::set<std::string> pending(report.pending.begin(), report.pending.end());
  for (const std::string& name : report.empty) {
    // "EMPTY" marks a slot in neither list, the only one of the three marks that makes the check
    // fail.
    const char* mark = allowed.count(name) ? "unconnected" : pending.count(name) ? "pending" : "EMPTY";
    std::fprintf(out, "%s\t%s\n", name.c_str(), mark);
  }
  for (const std::string& name : report.filled) std::fprintf(out, "listed but filled: %s\n", name.c_str());
  for (const std::string& error : report.errors) std::fprintf(out, "error: %s\n", error.c_str());
  std::fprintf(out, "%zu empty slots: %zu unconnected, %zu pending, %zu in neither list; %zu listed but filled\n",
               report.empty.size(), report.allowed.size(), report.pending.size(), report.unlisted.size(),
               report.filled.size());
  // Empty slots that are listed still give 0; an unlisted one, a listed but filled one or a bad
  // list line gives 1.
  return report.ok() ? 0 : 1;
}
