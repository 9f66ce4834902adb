# Settings of the update service, fixed when the program is built.
#
# FENWA_SERVICE_BASE_URL: the release service's https base address. Empty (the default) means the
#   program has no online service: it says so and never touches the network.
# FENWA_RELEASE_PUBLIC_KEY_FILE: the PEM public key (RSA-2048) whose private half signs release
#   records. Only the public half is ever part of the source tree.

set(FENWA_SERVICE_BASE_URL "" CACHE STRING
    "Release service base address (https://...); empty: online services are not connected")
set(FENWA_RELEASE_PUBLIC_KEY_FILE "${CMAKE_CURRENT_SOURCE_DIR}/updates/release-public-key.pem" CACHE FILEPATH
    "PEM file of the RSA-2048 public key that release records are signed with")

if(FENWA_SERVICE_BASE_URL MATCHES "[\"\\\\ \t\r\n]")
    message(FATAL_ERROR "FENWA_SERVICE_BASE_URL must be a plain URL without quotes, backslashes or spaces")
endif()
if(FENWA_SERVICE_BASE_URL AND NOT FENWA_SERVICE_BASE_URL MATCHES "^https://")
    message(WARNING "FENWA_SERVICE_BASE_URL does not begin with https://; the update service stays disconnected")
endif()

# A PEM public key is the Base64 text of the DER SubjectPublicKeyInfo between its two marker lines.
file(STRINGS "${FENWA_RELEASE_PUBLIC_KEY_FILE}" fenwa_release_key_lines)
set(FENWA_RELEASE_KEY_BASE64 "")
set(fenwa_in_key FALSE)
foreach(line IN LISTS fenwa_release_key_lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "-----BEGIN PUBLIC KEY-----")
        set(fenwa_in_key TRUE)
    elseif(line STREQUAL "-----END PUBLIC KEY-----")
        set(fenwa_in_key FALSE)
    elseif(fenwa_in_key)
        string(APPEND FENWA_RELEASE_KEY_BASE64 "${line}")
    endif()
endforeach()
string(LENGTH "${FENWA_RELEASE_KEY_BASE64}" fenwa_release_key_length)
if(NOT FENWA_RELEASE_KEY_BASE64 MATCHES "^[A-Za-z0-9+/]+=*$" OR NOT fenwa_release_key_length EQUAL 392)
    message(FATAL_ERROR "${FENWA_RELEASE_PUBLIC_KEY_FILE} must hold one PEM RSA-2048 public key (\"BEGIN PUBLIC KEY\")")
endif()

configure_file(${CMAKE_CURRENT_SOURCE_DIR}/updates/ReleaseSettings.cpp.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/ReleaseSettings.cpp @ONLY)
target_sources(Fenwa PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated/ReleaseSettings.cpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${FENWA_RELEASE_PUBLIC_KEY_FILE}")
