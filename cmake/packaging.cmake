# SPDX-FileCopyrightText: 2026 Lumavane Software
# SPDX-License-Identifier: MIT
#
# The Debian package: "cpack -G DEB" in a build folder makes quillet_<version>_<arch>.deb from
# the install rules. Library dependencies come from dpkg-shlibdeps; what the program needs but
# does not link (the watermark's default fonts) is named here. The package's version, with its
# Debian revision, is the newest entry of debian/changelog, which must name this project version.
file(STRINGS "${PROJECT_SOURCE_DIR}/debian/changelog" changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^quillet \\(([^)-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "debian/changelog does not begin with \"quillet (VERSION-REVISION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "debian/changelog's newest entry is ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
set(QUILLET_DEBIAN_REVISION "${CMAKE_MATCH_2}")

# What a Debian system expects beside the program: the copyright file and the changelog,
# compressed as the policy asks (gzip -9, no name or date inside, so builds are reproducible).
set(changelog_gz "${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz")
add_custom_command(
  OUTPUT "${changelog_gz}"
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh "${PROJECT_SOURCE_DIR}/debian/changelog" "${changelog_gz}"
  DEPENDS "${PROJECT_SOURCE_DIR}/debian/changelog"
  COMMENT "Compressing the Debian changelog"
  VERBATIM)
add_custom_target(quillet_changelog ALL DEPENDS "${changelog_gz}")
install(FILES "${PROJECT_SOURCE_DIR}/debian/copyright" "${changelog_gz}" DESTINATION share/doc/quillet)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VENDOR "Lumavane Software")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Lumavane Software <support@lumavane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert JPEG photographs to Radiance HDR images")
# Wrapped at 72 columns: the package tools show each line as it is.
set(CPACK_PACKAGE_DESCRIPTION
    "Lumavane JPG to HDR converts a JPEG photograph into a Radiance
high-dynamic-range image (.hdr). On the way it can rotate, resize,
mirror and colour-adjust the picture, draw a frame, stamp a text or
image watermark and name the output from a filename mask.

It has a small window and a scriptable command line that needs no
display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE "${QUILLET_DEBIAN_REVISION}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.lumavane.example/quillet/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core, fontconfig")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
