# Windows build: the real 32-bit Korvane.dll and the programs that run under
# Wine against it and against the real system.
add_library(Korvane SHARED ${KORVANE_LIBRARY_SOURCES} ${KORVANE_DEF})
set_target_properties(Korvane PROPERTIES PREFIX "" OUTPUT_NAME Korvane)
target_include_directories(Korvane PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(Korvane PRIVATE ${KORVANE_LIBRARY_WARNINGS})
target_compile_definitions(Korvane PRIVATE KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}" WINVER=0x0601 _WIN32_WINNT=0x0601)
# Only system DLLs at run time: the C++ runtime and winpthread go in whole.
target_link_options(Korvane PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(Korvane PRIVATE advapi32 user32 kernel32)

file(GLOB KV_CONFORMANCE_CASES CONFIGURE_DEPENDS tests/conformance/cases_*.cpp)
add_executable(conformance ${KV_CONFORMANCE_CASES} tests/conformance/main.cpp tests/conformance/fixture_windows.cpp)
target_compile_definitions(conformance PRIVATE WINVER=0x0601 _WIN32_WINNT=0x0601)
target_link_options(conformance PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(conformance PRIVATE advapi32 user32)

add_executable(smoke tests/wine/smoke.cpp)
target_compile_definitions(smoke PRIVATE WINVER=0x0601 _WIN32_WINNT=0x0601 KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}")
target_link_options(smoke PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(smoke PRIVATE advapi32 user32)
