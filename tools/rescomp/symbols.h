// The names a block source may use for numbers: window, dialog and control
// styles (combined with '|') and the virtual keys of accelerators.
#pragma once

#include <cstdint>
#include <string>

namespace rescomp {

// The value of a style name (WS_, WS_EX_, DS_, BS_, ES_, SS_, LBS_, CBS_,
// SBS_ and the common controls' CCS_, TCS_, TVS_, LVS_, PBS_, SBARS_, TTS_);
// false for an unknown name.
bool StyleValue(const std::string& name, uint32_t* value);
// The code of a VK_ name; false for an unknown name.
bool VirtualKeyValue(const std::string& name, uint32_t* value);

}  // namespace rescomp
