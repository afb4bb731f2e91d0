// The registry file found damaged.
#pragma once

#include <string>

// A registry file that did not read whole is kept as registry.txt.damaged,
// and what could be read of it is the registry.  The name of that copy, once
// (the start says so to the user); "" when the file read whole or the report
// was taken.  Reads the registry when it was not read yet.
std::string RegTakeDamagedCopy();
