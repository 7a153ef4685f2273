# Windows build: the real 32-bit Korvane.dll and the programs that run under
# Wine against it and against the real system.
# The registry service's client stubs, generated from the interface file.
find_program(KORVANE_WIDL NAMES i686-w64-mingw32-widl widl REQUIRED)
set(KV_RPC_DIR ${CMAKE_BINARY_DIR}/generated)
set(KV_RPC_IDL ${CMAKE_SOURCE_DIR}/platform/KorvaneRegistry.idl)
file(MAKE_DIRECTORY ${KV_RPC_DIR})
add_custom_command(
    OUTPUT ${KV_RPC_DIR}/KorvaneRegistry.h ${KV_RPC_DIR}/KorvaneRegistry_c.c
    COMMAND ${KORVANE_WIDL} -m32 -Oicf -h -c -H KorvaneRegistry.h -o KorvaneRegistry_c.c ${KV_RPC_IDL}
    WORKING_DIRECTORY ${KV_RPC_DIR}
    DEPENDS ${KV_RPC_IDL}
    COMMENT "Generating the registry service client stubs")
set_source_files_properties(${KV_RPC_DIR}/KorvaneRegistry_c.c PROPERTIES COMPILE_OPTIONS -w)

add_library(Korvane SHARED ${KORVANE_LIBRARY_SOURCES} ${KORVANE_DEF} ${KV_RPC_DIR}/KorvaneRegistry.h ${KV_RPC_DIR}/KorvaneRegistry_c.c)
target_include_directories(Korvane PRIVATE ${KV_RPC_DIR})
set_target_properties(Korvane PROPERTIES PREFIX "" OUTPUT_NAME Korvane)
target_include_directories(Korvane PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(Korvane PRIVATE ${KORVANE_LIBRARY_WARNINGS})
target_compile_definitions(Korvane PRIVATE KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}" WINVER=0x0601 _WIN32_WINNT=0x0601)
# Only system DLLs at run time: the C++ runtime and winpthread go in whole.
target_link_options(Korvane PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(Korvane PRIVATE advapi32 user32 kernel32 rpcrt4 shlwapi shell32 iphlpapi setupapi ole32 oleaut32 uuid)

file(GLOB KV_CONFORMANCE_CASES CONFIGURE_DEPENDS tests/conformance/cases_*.cpp)
add_executable(conformance ${KV_CONFORMANCE_CASES} tests/conformance/main.cpp tests/conformance/fixture_windows.cpp)
target_compile_definitions(conformance PRIVATE WINVER=0x0601 _WIN32_WINNT=0x0601)
target_link_options(conformance PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(conformance PRIVATE advapi32 user32 shlwapi setupapi iphlpapi wlanapi)

add_executable(smoke tests/wine/smoke.cpp)
target_compile_definitions(smoke PRIVATE WINVER=0x0601 _WIN32_WINNT=0x0601 KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}")
target_link_options(smoke PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(smoke PRIVATE advapi32 user32)
