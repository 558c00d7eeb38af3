# The Wayland backend's libraries, found with pkg-config, and the client code of the protocols it
# speaks, generated with wayland-scanner from the system's wayland-protocols at build time.
# Protocols that an older wayland-protocols lacks (xdg-dialog-v1, cursor-shape-v1: not in
# Debian 12's 1.31) are used only where the build finds them.
enable_language(C)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TV_WAYLAND REQUIRED IMPORTED_TARGET wayland-client wayland-egl wayland-cursor
                  egl xkbcommon libdecor-0 cairo pangocairo)
pkg_get_variable(TV_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
pkg_get_variable(TV_WAYLAND_SCANNER wayland-scanner wayland_scanner)
if(NOT TV_WAYLAND_PROTOCOLS_DIR OR NOT TV_WAYLAND_SCANNER)
  message(FATAL_ERROR "wayland-protocols and wayland-scanner are needed (pkg-config finds neither)")
endif()

set(TV_WAYLAND_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated/wayland)
file(MAKE_DIRECTORY ${TV_WAYLAND_GENERATED_DIR})
set(tv_protocol_sources)
set(tv_protocol_definitions)

# Generates the client header and code of one protocol (a path below the protocols folder).
function(tv_wayland_protocol relative)
  get_filename_component(name ${relative} NAME_WE)
  set(xml ${TV_WAYLAND_PROTOCOLS_DIR}/${relative})
  set(header ${TV_WAYLAND_GENERATED_DIR}/${name}-client-protocol.h)
  set(code ${TV_WAYLAND_GENERATED_DIR}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header} ${code}
                     COMMAND ${TV_WAYLAND_SCANNER} client-header ${xml} ${header}
                     COMMAND ${TV_WAYLAND_SCANNER} private-code ${xml} ${code}
                     DEPENDS ${xml} VERBATIM)
  set(tv_protocol_sources ${tv_protocol_sources} ${header} ${code} PARENT_SCOPE)
endfunction()

tv_wayland_protocol(stable/xdg-shell/xdg-shell.xml)
tv_wayland_protocol(stable/viewporter/viewporter.xml)
tv_wayland_protocol(staging/fractional-scale/fractional-scale-v1.xml)
tv_wayland_protocol(unstable/xdg-output/xdg-output-unstable-v1.xml)
if(EXISTS ${TV_WAYLAND_PROTOCOLS_DIR}/staging/xdg-dialog/xdg-dialog-v1.xml)
  tv_wayland_protocol(staging/xdg-dialog/xdg-dialog-v1.xml)
  list(APPEND tv_protocol_definitions TALLIVOX_HAVE_XDG_DIALOG=1)
endif()
if(EXISTS ${TV_WAYLAND_PROTOCOLS_DIR}/staging/cursor-shape/cursor-shape-v1.xml)
  # Its tablet-tool request names the tablet protocol's interfaces.
  tv_wayland_protocol(unstable/tablet/tablet-unstable-v2.xml)
  tv_wayland_protocol(staging/cursor-shape/cursor-shape-v1.xml)
  list(APPEND tv_protocol_definitions TALLIVOX_HAVE_CURSOR_SHAPE=1)
endif()

add_library(tv_wayland_protocols STATIC ${tv_protocol_sources})
# Generated code, not ours: only its own headers' warnings would be ours to fix.
target_compile_options(tv_wayland_protocols PRIVATE -w)
target_include_directories(tv_wayland_protocols PUBLIC ${TV_WAYLAND_GENERATED_DIR})
target_compile_definitions(tv_wayland_protocols PUBLIC ${tv_protocol_definitions})
target_link_libraries(tv_wayland_protocols PUBLIC PkgConfig::TV_WAYLAND)

# The app_id that desktops match with the desktop entry: the entry's file name without
# ".desktop", so the two cannot drift apart.
file(GLOB tv_desktop_entry ${CMAKE_SOURCE_DIR}/packaging/*.desktop)
list(LENGTH tv_desktop_entry tv_desktop_entries)
if(NOT tv_desktop_entries EQUAL 1)
  message(FATAL_ERROR "packaging/ must hold exactly one desktop entry")
endif()
get_filename_component(TV_APP_ID ${tv_desktop_entry} NAME_WE)
target_compile_definitions(tv_wayland_protocols PUBLIC TALLIVOX_APP_ID="${TV_APP_ID}")
