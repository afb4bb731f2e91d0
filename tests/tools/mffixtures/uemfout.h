// The writers built on libUEMF.
#pragma once

#include <string>

#include "canvas.h"

namespace mff {

void WriteWmf(const std::string& path, const Scene& scene, bool placeable);
void WriteEmf(const std::string& path, const Scene& scene);
// An EMF of exactly `records` records (header and end included) for the
// playback benchmark.
void WriteBenchEmf(const std::string& path, long records);

}  // namespace mff
