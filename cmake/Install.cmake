# Installation and packaging.
#
# A per-user install (CMAKE_INSTALL_PREFIX under $HOME, e.g. ~/.local) puts the plug-ins where
# Linux hosts look for a user's plug-ins (~/.vst3, ~/.lv2); any other prefix is a system-wide
# install into <prefix>/lib/vst3 and <prefix>/lib/lv2, where hosts look for system plug-ins.
include(GNUInstallDirs)

set(CORVANE_USER_INSTALL OFF)
if(DEFINED ENV{HOME} AND NOT "$ENV{HOME}" STREQUAL "" AND CMAKE_INSTALL_PREFIX MATCHES "^$ENV{HOME}/")
  set(CORVANE_USER_INSTALL ON)
endif()

# VST3 hosts look for a plug-in's presets in ~/.vst3/presets/<vendor>/<plug-in> and, for all
# users, in <prefix>/share/vst3/presets/<vendor>/<plug-in> (/usr/share and /usr/local/share).
if(CORVANE_USER_INSTALL)
  set(CORVANE_VST3_INSTALL_DIR "$ENV{HOME}/.vst3")
  set(CORVANE_LV2_INSTALL_DIR "$ENV{HOME}/.lv2")
  set(CORVANE_VST3_PRESET_INSTALL_DIR "$ENV{HOME}/.vst3/presets/Quenmark/Corvane")
else()
  set(CORVANE_VST3_INSTALL_DIR "lib/vst3")
  set(CORVANE_LV2_INSTALL_DIR "lib/lv2")
  set(CORVANE_VST3_PRESET_INSTALL_DIR "${CMAKE_INSTALL_DATADIR}/vst3/presets/Quenmark/Corvane")
endif()

# The VST3 binary sits in Corvane.vst3/Contents/x86_64-linux; the LV2 binary in Corvane.lv2 itself.
install(DIRECTORY "$<TARGET_FILE_DIR:corvane_plugin_VST3>/../../" DESTINATION "${CORVANE_VST3_INSTALL_DIR}/Corvane.vst3"
        USE_SOURCE_PERMISSIONS COMPONENT plugins)
install(DIRECTORY "$<TARGET_FILE_DIR:corvane_plugin_LV2>/" DESTINATION "${CORVANE_LV2_INSTALL_DIR}/Corvane.lv2"
        USE_SOURCE_PERMISSIONS COMPONENT plugins)
if(TARGET corvane_vst3_presets)
  install(DIRECTORY "${CORVANE_VST3_PRESET_BUILD_DIR}/" DESTINATION "${CORVANE_VST3_PRESET_INSTALL_DIR}"
          COMPONENT plugins FILES_MATCHING PATTERN "*.vstpreset")
endif()
install(PROGRAMS "$<TARGET_FILE:corvane-render>" DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT plugins)
install(PROGRAMS "$<TARGET_FILE:corvane_plugin_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}"
        RENAME corvane COMPONENT plugins)

# The standalone app on the desktop (freedesktop conventions): its menu entry, named after the
# app's reverse-DNS ID, and its icon in the hicolor theme at every size the artwork generator
# draws, under <prefix>/share (~/.local/share for a per-user install, where desktops look too).
set(CORVANE_DESKTOP_ID "com.quenmark.Corvane")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/desktop/${CORVANE_DESKTOP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT plugins)
if(CORVANE_ICON_DIR)
  foreach(size IN LISTS CORVANE_ICON_SIZES)
    install(FILES "${CORVANE_ICON_DIR}/${size}x${size}/corvane.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${CORVANE_DESKTOP_ID}.png" COMPONENT plugins)
  endforeach()
endif()

# corvane-render's manual page, made from its --help by help2man (gzipped without a time stamp,
# so the same bytes come out of every build).
find_program(CORVANE_HELP2MAN help2man)
if(CORVANE_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
  set(corvane_man_page "${CMAKE_BINARY_DIR}/man/corvane-render.1")
  add_custom_command(
    OUTPUT "${corvane_man_page}.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/man"
    COMMAND "${CORVANE_HELP2MAN}" --no-info --no-discard-stderr --section=1
            "--version-string=${PROJECT_VERSION}" "--name=run a WAV file through the Corvane plate reverb"
            --output "${corvane_man_page}" "$<TARGET_FILE:corvane-render>"
    COMMAND gzip -9nf "${corvane_man_page}"
    DEPENDS corvane-render
    COMMENT "Writing corvane-render's manual page"
    VERBATIM)
  # The standalone app's page is written by hand: it has no --help to make one from.
  add_custom_command(
    OUTPUT "${CMAKE_BINARY_DIR}/man/corvane.1.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/man"
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_CURRENT_LIST_DIR}/man/corvane.1" "${CMAKE_BINARY_DIR}/man/corvane.1"
    COMMAND gzip -9nf "${CMAKE_BINARY_DIR}/man/corvane.1"
    DEPENDS "${CMAKE_CURRENT_LIST_DIR}/man/corvane.1"
    VERBATIM)
  add_custom_target(corvane_man_page ALL DEPENDS "${corvane_man_page}.gz" "${CMAKE_BINARY_DIR}/man/corvane.1.gz")
  install(FILES "${corvane_man_page}.gz" "${CMAKE_BINARY_DIR}/man/corvane.1.gz"
          DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT plugins)
else()
  message(STATUS "Corvane: no manual page for corvane-render (help2man, package help2man, is missing)")
endif()

# `cmake --install --strip` and CPack's CPACK_STRIP_FILES strip only what install(TARGETS) installs;
# the modules and programs above are installed as files, so they are stripped here when asked, as
# Debian's tools strip a package's binaries.
set(corvane_installed_binaries "${CORVANE_VST3_INSTALL_DIR}/Corvane.vst3/Contents/x86_64-linux/Corvane.so"
    "${CORVANE_LV2_INSTALL_DIR}/Corvane.lv2/libCorvane.so" "${CMAKE_INSTALL_BINDIR}/corvane"
    "${CMAKE_INSTALL_BINDIR}/corvane-render")
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(binary ${corvane_installed_binaries})
      if(NOT IS_ABSOLUTE \"\${binary}\")
        set(binary \"\${CMAKE_INSTALL_PREFIX}/\${binary}\")
      endif()
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                              --remove-section=.note \"\$ENV{DESTDIR}\${binary}\")
    endforeach()
  endif()" COMPONENT plugins)

# `cmake --build build --target uninstall` removes what the last install wrote.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P "${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake"
  COMMENT "Removing the files listed in install_manifest.txt")

# What a Debian package carries beside the program files (Debian policy; lintian checks it): the
# machine-readable copyright, the changelog (gzipped without a time stamp) and the reasons for the
# one lintian finding the package keeps. Only a system-wide install writes them.
if(NOT CORVANE_USER_INSTALL)
  set(corvane_debian_dir "${CMAKE_BINARY_DIR}/debian")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in" "${corvane_debian_dir}/changelog" @ONLY)
  add_custom_command(
    OUTPUT "${corvane_debian_dir}/changelog.gz"
    COMMAND gzip -9nkf "${corvane_debian_dir}/changelog"
    DEPENDS "${corvane_debian_dir}/changelog"
    VERBATIM)
  add_custom_target(corvane_debian_changelog ALL DEPENDS "${corvane_debian_dir}/changelog.gz")
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/debian/copyright" "${corvane_debian_dir}/changelog.gz"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/corvane" COMPONENT plugins)
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
          RENAME corvane COMPONENT plugins)
endif()

# Debian package: `cpack -G DEB` in the build folder after a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr. Installs with `apt install ./corvane_*.deb`.
set(CPACK_PACKAGE_NAME "corvane")
set(CPACK_PACKAGE_VENDOR "Quenmark")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo plate reverb (VST3, LV2, standalone, command-line renderer)")
# Debian wraps the extended description at 80 columns, a leading space included.
set(CPACK_PACKAGE_DESCRIPTION "Corvane convolves its input with impulse responses of five steel
plates at seven decay times and shapes the result with input gain, width,
drive, tone filters, pre-delay, modulation, mix, output gain and a soft
bypass. It comes as VST3 and LV2 plug-ins for audio workstations, as a
standalone application, and as corvane-render, which runs WAV files through
the reverb.")
# Debian ships binaries stripped.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Quenmark <support@quenmark.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The framework opens the X libraries at run time, so the shared-library scan cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1, libfontconfig1")
# The standalone app opens libjack only when JACK is chosen as its device type (ALSA needs nothing).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libjack-jackd2-0 | libjack0")
set(CPACK_DEBIAN_PACKAGE_LICENSE "GPL-3")
set(CPACK_GENERATOR "DEB")
include(CPack)
