// Keeps the digital-video device open while a library dialog shows its
// items' movies, so that previews start without delay.
#pragma once

#include <cstdint>

// Opens "avivideo" by its type; 1 when the device answered 0, else 0.
int32_t MciOpenAviDevice();
// Closes the device found by its name; the device's answer (0 on success).
uint32_t MciCloseAviDevice();
