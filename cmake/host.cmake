# Host build: the library over the win32 stand-in and the simulated machine.
enable_testing()
find_package(GTest REQUIRED)
include(GoogleTest)

if(KORVANE_SANITIZE AND KORVANE_TSAN)
    message(FATAL_ERROR "KORVANE_SANITIZE and KORVANE_TSAN cannot be combined")
endif()
if(KORVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(KORVANE_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
if(KORVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT KORVANE_SANITIZE)
        message(FATAL_ERROR "KORVANE_FUZZ needs clang and KORVANE_SANITIZE")
    endif()
    # Coverage for libFuzzer in every object, the library's and the stand-in's.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# The stand-in Windows interfaces and the machine behind them.
file(GLOB KVSIM_SOURCES CONFIGURE_DEPENDS win32/src/*.cpp sim/*.cpp sim/driver/*.cpp)
add_library(kvsim SHARED ${KVSIM_SOURCES})
target_include_directories(kvsim PUBLIC ${CMAKE_SOURCE_DIR}/win32/include PRIVATE ${CMAKE_SOURCE_DIR}/sim)
target_compile_options(kvsim PRIVATE -Wall -Wextra -Werror -Wno-missing-field-initializers)
# XML documents (the msxml stand-in, the WLAN service's profile check) over libxml2.
find_package(LibXml2 REQUIRED)
target_link_libraries(kvsim PRIVATE LibXml2::LibXml2)

# What tests and tools see of the machine.
add_library(kvsim_testing INTERFACE)
target_link_libraries(kvsim_testing INTERFACE kvsim)
target_include_directories(kvsim_testing INTERFACE ${CMAKE_SOURCE_DIR}/sim ${CMAKE_SOURCE_DIR}/tests/support)

# The library, compiled once for the loadable module and for unit tests,
# with the host's structured-exception frame.
list(APPEND KORVANE_LIBRARY_SOURCES ${CMAKE_SOURCE_DIR}/platform/seh/exception_frame_host.cpp)
add_library(korvane_objects OBJECT ${KORVANE_LIBRARY_SOURCES})
set_target_properties(korvane_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(korvane_objects PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/win32/include)
target_compile_options(korvane_objects PRIVATE ${KORVANE_LIBRARY_WARNINGS})
# gcc marks some template statics "unique", which keeps a loaded module from
# ever unloading; clang never does.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(korvane_objects PRIVATE -fno-gnu-unique)
endif()
target_compile_definitions(korvane_objects PRIVATE KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}")

# libKorvane.so exports exactly the names of the module-definition file, so
# that loading and unloading it behaves as the DLL does.
set(KORVANE_VERSION_SCRIPT ${CMAKE_BINARY_DIR}/korvane.map)
list(JOIN KORVANE_EXPORTS ";\n        " _exports)
file(WRITE ${KORVANE_VERSION_SCRIPT} "{\n    global:\n        ${_exports};\n    local: *;\n};\n")
add_library(Korvane SHARED $<TARGET_OBJECTS:korvane_objects>)
target_link_libraries(Korvane PRIVATE kvsim)
target_link_options(Korvane PRIVATE -Wl,--version-script=${KORVANE_VERSION_SCRIPT})
# Every name the module needs must be found at link time; not under the
# sanitizers, whose runtime clang links into the executable only.
if(NOT KORVANE_SANITIZE AND NOT KORVANE_TSAN)
    target_link_options(Korvane PRIVATE -Wl,--no-undefined)
endif()
set_target_properties(Korvane PROPERTIES LINK_DEPENDS ${KORVANE_VERSION_SCRIPT})

add_library(korvane_static STATIC $<TARGET_OBJECTS:korvane_objects>)
target_include_directories(korvane_static PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/win32/include)
target_link_libraries(korvane_static PUBLIC kvsim)

# Test support: loading the library on a machine, reaching exports by name.
file(GLOB KV_TEST_SUPPORT_SOURCES CONFIGURE_DEPENDS tests/support/*.cpp)
add_library(kv_test_support STATIC ${KV_TEST_SUPPORT_SOURCES})
target_link_libraries(kv_test_support PUBLIC kvsim_testing GTest::gtest ${CMAKE_DL_LIBS})
target_compile_definitions(kv_test_support PUBLIC KORVANE_LIBRARY_PATH="$<TARGET_FILE:Korvane>"
    KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}" KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(kv_test_support Korvane)

function(korvane_test_suite name)
    file(GLOB _sources CONFIGURE_DEPENDS ${ARGN})
    if(NOT _sources)
        return()
    endif()
    add_executable(${name} ${_sources})
    target_link_libraries(${name} PRIVATE kv_test_support korvane_static GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()

korvane_test_suite(kv_sim_tests tests/sim/*.cpp)
korvane_test_suite(kv_platform_tests tests/platform/*.cpp)
korvane_test_suite(kv_api_tests tests/api/*.cpp)
korvane_test_suite(kv_softap_tests tests/softap/*.cpp)
korvane_test_suite(kv_nativewifi_tests tests/nativewifi/*.cpp)

# libFuzzer targets (the fuzz preset: clang, with the sanitizers). Each reads
# one kind of outside input; tools/fuzz.sh runs them over their corpora in
# tests/fuzz/corpus/<target>/.
if(KORVANE_FUZZ)
    add_custom_target(korvane_fuzzers)
    function(korvane_fuzzer name)
        add_executable(${name} ${ARGN})
        target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/win32/include)
        target_compile_options(${name} PRIVATE ${KORVANE_LIBRARY_WARNINGS} -fsanitize=fuzzer)
        target_compile_definitions(${name} PRIVATE KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}")
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        add_dependencies(korvane_fuzzers ${name})
    endfunction()

    # The IE parser's sources alone, with the program's own log sink.
    korvane_fuzzer(ie_parser_fuzz tests/fuzz/ie_parser_fuzz.cpp nativewifi/ie_parser.cpp nativewifi/code_maps.cpp)
    # The profile store's readers over the stand-in's files.
    korvane_fuzzer(profile_ini_fuzz tests/fuzz/profile_ini_fuzz.cpp nativewifi/profile_ini.cpp
        nativewifi/profile_io.cpp platform/password_crypt.cpp platform/conversions.cpp)
    target_link_libraries(profile_ini_fuzz PRIVATE kvsim_testing)

    # The whole library on a simulated machine: driver answers, stored
    # registry values, the ini files beside the program, the machine file.
    foreach(_target driver_answers_fuzz registry_values_fuzz ini_files_fuzz machine_file_fuzz)
        korvane_fuzzer(${_target} tests/fuzz/${_target}.cpp)
        target_link_libraries(${_target} PRIVATE korvane_static kvsim_testing)
    endforeach()
endif()

# The conformance cases, here against the stand-in.
file(GLOB KV_CONFORMANCE_CASES CONFIGURE_DEPENDS tests/conformance/cases_*.cpp)
if(KV_CONFORMANCE_CASES)
add_executable(kv_conformance_host ${KV_CONFORMANCE_CASES} tests/conformance/main.cpp tests/conformance/fixture_host.cpp)
target_link_libraries(kv_conformance_host PRIVATE kvsim_testing)
add_test(NAME conformance_host COMMAND kv_conformance_host)
endif()

# Example caller.
add_executable(kovademo tools/kovademo/main.cpp)
target_link_libraries(kovademo PRIVATE kvsim_testing ${CMAKE_DL_LIBS})
target_include_directories(kovademo PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(kovademo PRIVATE KORVANE_LIBRARY_PATH="$<TARGET_FILE:Korvane>"
    KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}")
add_dependencies(kovademo Korvane)
# The example caller's main road, and its refusal of a key before anything is sent.
add_test(NAME kovademo_report COMMAND kovademo)
add_test(NAME kovademo_wpa2 COMMAND kovademo --ssid Lab --channel 11 --security wpa2:password)
set_tests_properties(kovademo_wpa2 PROPERTIES PASS_REGULAR_EXPRESSION "KOVA_EnableDhcpServer  1")
add_test(NAME kovademo_status_vista COMMAND kovademo --ssid Lab --channel 11 --security open)
set_tests_properties(kovademo_status_vista PROPERTIES PASS_REGULAR_EXPRESSION
    "ad hoc network formed\nKOVA_QueryApWLANStatus 1 \\(Vista query\\)\n  SSID +\"Lab\"[^\n]*\n  channel +11 ")
add_test(NAME kovademo_status_xp COMMAND kovademo --ssid Lab --channel 11 --security wpa2:password)
set_tests_properties(kovademo_status_xp PROPERTIES
    ENVIRONMENT "KORVANE_MACHINE=${CMAKE_SOURCE_DIR}/tools/machines/windows-xp.ini"
    PASS_REGULAR_EXPRESSION "KOVA_QueryApWLANStatus 1 \\(2000/XP query\\)\n  SSID +\"Lab\"[^\n]*\n  channel +11 [^\n]*\n  security +WPA2-PSK, AES")
add_test(NAME kovademo_refuses_short_passphrase COMMAND kovademo --security wpa2:short)
set_tests_properties(kovademo_refuses_short_passphrase PROPERTIES WILL_FAIL TRUE)
add_test(NAME kovademo_cases COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/kovademo_cases.sh $<TARGET_FILE:kovademo>)
# Every machine-file example, the README's as a reader copies it, brings the
# demo to a configured access point.
add_test(NAME machine_example_readme COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/machine_example.sh
    $<TARGET_FILE:kovademo> --readme ${CMAKE_SOURCE_DIR}/README.md
    ${CMAKE_SOURCE_DIR}/tools/machines/readme-example.ini)
file(GLOB KV_MACHINE_EXAMPLES CONFIGURE_DEPENDS tools/machines/*.ini)
foreach(_machine IN LISTS KV_MACHINE_EXAMPLES)
    get_filename_component(_name ${_machine} NAME_WE)
    add_test(NAME machine_example_${_name} COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/machine_example.sh
        $<TARGET_FILE:kovademo> ${_machine})
endforeach()
add_test(NAME readme_exports COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/readme_exports.sh
    ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/api/Korvane.def)
add_test(NAME fuzz_sh_arguments COMMAND bash ${CMAKE_SOURCE_DIR}/tests/tools/fuzz_arguments.sh ${CMAKE_SOURCE_DIR})

file(GLOB KV_BENCH_SOURCES CONFIGURE_DEPENDS bench/*.cpp)
foreach(_bench IN LISTS KV_BENCH_SOURCES)
    get_filename_component(_name ${_bench} NAME_WE)
    add_executable(bench_${_name} ${_bench})
    target_link_libraries(bench_${_name} PRIVATE korvane_static kvsim_testing)
    if(EXISTS ${CMAKE_SOURCE_DIR}/bench/${_name}.cmake)
        include(${CMAKE_SOURCE_DIR}/bench/${_name}.cmake)
    endif()
endforeach()
