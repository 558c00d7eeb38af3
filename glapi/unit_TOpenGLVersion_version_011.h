// The OpenGL versions, and the registry of those whose entry-point classes are part of the
// program. An entry says nothing about what the driver offers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum TOpenGLVersion : std::uint8_t {
  GL_VERSION_NONE,
  GL_VERSION_100,
  GL_VERSION_110,
  GL_VERSION_120,
  GL_VERSION_130,
  GL_VERSION_140,
  GL_VERSION_150,
  GL_VERSION_200,
  GL_VERSION_210,
  GL_VERSION_300,
  GL_VERSION_310,
  GL_VERSION_320,
  GL_VERSION_330,
  GL_VERSION_400,
  GL_VERSION_410,
  GL_VERSION_420,
  GL_VERSION_430,
  GL_VERSION_440,
};

constexpr std::size_t kOpenGLVersionCount = GL_VERSION_440 + 1;

// Indexed by TOpenGLVersion; all False at start, set by the version modules' start-up steps.
extern std::array<bool, kOpenGLVersionCount> OpenGLVersionAvailable;

// The highest version marked available, GL_VERSION_NONE when none is.
TOpenGLVersion HighestAvailableOpenGLVersion();

namespace unit_TOpenGLVersion_version_011 {
void Initialization();
void Finalization();
}  // namespace unit_TOpenGLVersion_version_011
