// The writer built on libEMF's GDI-like calls.
#pragma once

#include <string>

#include "canvas.h"

namespace mff {

void WriteGdiEmf(const std::string& path, const Scene& scene);

}  // namespace mff
