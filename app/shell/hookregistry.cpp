// The registry of the program's call tables: every table of function
// pointers a lower layer calls up through, every member in it, how to read
// the live table and where the program fills each member.  The lists are
// in hookregistrylower.cpp, hookregistryscene.cpp, hookregistryapp.cpp and
// hookregistryshell.cpp, by layer.
#include <vector>

#include "app/shell/hookregistrydef.h"

std::span<const HookTable> AppHookTables() {
  static const std::vector<HookTable> tables = [] {
    std::vector<HookTable> all;
    for (std::span<const HookTable> part :
         {AppHookTablesOfLower(), AppHookTablesOfScene(), AppHookTablesOfApp(), AppHookTablesOfShell()})
      all.insert(all.end(), part.begin(), part.end());
    return all;
  }();
  return tables;
}
