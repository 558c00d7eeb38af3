/*
 * Defines the version registry, all false until modules mark it, and its top-down scan.
 */
#include "glapi/unit_TOpenGLVersion_version_011.h"

#include <array>
#include <cstddef>

std::array<bool, kOpenGLVersionCount> OpenGLVersionAvailable{};

TOpenGLVersion HighestAvailableOpenGLVersion() {
  // Tests, then decrements, visiting indices from count minus one down to zero.
  for (std::size_t version = kOpenGLVersionCount; version-- > 0;)
    if (OpenGLVersionAvailable[version]) return static_cast<TOpenGLVersion>(version);
  return GL_VERSION_NONE;
}

namespace unit_TOpenGLVersion_version_011 {
void Initialization() {}
void Finalization() {}
}  // namespace unit_TOpenGLVersion_version_011
