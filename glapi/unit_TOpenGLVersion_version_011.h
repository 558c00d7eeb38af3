// The OpenGL versions, and the registry of those whose entry-point classes are part of the
// program. An entry says nothing about what the driver offers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The versions in order, by the suffix of their names; the enumeration and the names that form
// resources write (the control's OptionOpenGLVersion) both come from this one list.
// clang-format off
#define TV_OPENGL_VERSIONS(X) \
  X(NONE) X(100) X(110) X(120) X(130) X(140) X(150) X(200) X(210) X(300) X(310) X(320) X(330) \
  X(400) X(410) X(420) X(430) X(440)
// clang-format on

#define TV_OPENGL_VERSION_ENUMERATOR(suffix) GL_VERSION_##suffix,
enum TOpenGLVersion : std::uint8_t { TV_OPENGL_VERSIONS(TV_OPENGL_VERSION_ENUMERATOR) };
#undef TV_OPENGL_VERSION_ENUMERATOR

// One term of the sum the list spells out; parentheses would end the sum (NOLINT for that).
#define TV_OPENGL_VERSION_ONE(suffix) +1  // NOLINT(bugprone-macro-parentheses)
constexpr std::size_t kOpenGLVersionCount = 0 TV_OPENGL_VERSIONS(TV_OPENGL_VERSION_ONE);
#undef TV_OPENGL_VERSION_ONE

// Each version's name ("GL_VERSION_300"), indexed by TOpenGLVersion.
#define TV_OPENGL_VERSION_NAME(suffix) "GL_VERSION_" #suffix,
inline constexpr std::array<const char*, kOpenGLVersionCount> kOpenGLVersionNames = {
    TV_OPENGL_VERSIONS(TV_OPENGL_VERSION_NAME)};
#undef TV_OPENGL_VERSION_NAME

// Indexed by TOpenGLVersion; all False at start, set by the version modules' start-up steps.
extern std::array<bool, kOpenGLVersionCount> OpenGLVersionAvailable;

// The highest version marked available, GL_VERSION_NONE when none is.
TOpenGLVersion HighestAvailableOpenGLVersion();

namespace unit_TOpenGLVersion_version_011 {
void Initialization();
void Finalization();
}  // namespace unit_TOpenGLVersion_version_011
