# Windows build: the real 32-bit Korvane.dll and the programs that run under
# Wine against it and against the real system.

# The DLL imports only what Windows 2000 exports when its C++ runtime is of
# the win32 thread model; the posix one brings winpthread and its Vista and XP
# imports. A build folder keeps the compiler it was first configured with,
# whatever the toolchain file names now, so the model is checked here.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -v ERROR_VARIABLE _kv_compiler_v OUTPUT_QUIET)
if(NOT _kv_compiler_v MATCHES "Thread model: win32")
    string(REGEX MATCH "Thread model: [^\n]*" _kv_model "${_kv_compiler_v}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} is not of the win32 thread model (${_kv_model}); "
        "this build folder was configured with another compiler: remove ${CMAKE_BINARY_DIR} and configure again")
endif()
# The registry service's stubs, generated from the interface file: the
# client side for the library, the server side for the test service.
find_program(KORVANE_WIDL NAMES i686-w64-mingw32-widl widl REQUIRED)
set(KV_RPC_DIR ${CMAKE_BINARY_DIR}/generated)
set(KV_RPC_IDL ${CMAKE_SOURCE_DIR}/platform/KorvaneRegistry.idl)
file(MAKE_DIRECTORY ${KV_RPC_DIR})
add_custom_command(
    OUTPUT ${KV_RPC_DIR}/KorvaneRegistry.h ${KV_RPC_DIR}/KorvaneRegistry_c.c ${KV_RPC_DIR}/KorvaneRegistry_s.c
    COMMAND ${KORVANE_WIDL} -m32 -Oicf -h -c -s -H KorvaneRegistry.h -C KorvaneRegistry_c.c -S KorvaneRegistry_s.c
            ${KV_RPC_IDL}
    WORKING_DIRECTORY ${KV_RPC_DIR}
    DEPENDS ${KV_RPC_IDL}
    COMMENT "Generating the registry service stubs")
set_source_files_properties(${KV_RPC_DIR}/KorvaneRegistry_c.c ${KV_RPC_DIR}/KorvaneRegistry_s.c
    PROPERTIES COMPILE_OPTIONS -w)

# The version resource, from the build settings.
foreach(_which FILE PRODUCT)
    if(NOT KORVANE_${_which}_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
        message(FATAL_ERROR "KORVANE_${_which}_VERSION must be four numbers a.b.c.d, not '${KORVANE_${_which}_VERSION}'")
    endif()
    string(REPLACE "." "," KV_${_which}_VERSION_COMMAS "${KORVANE_${_which}_VERSION}")
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/api/Korvane.rc.in ${CMAKE_BINARY_DIR}/generated/Korvane.rc @ONLY)

# The 32-bit x86 structured-exception frame (FS:[0]), and the C++ runtime's
# locks without kernel objects, so that an unload leaves no handle.
list(APPEND KORVANE_LIBRARY_SOURCES ${CMAKE_SOURCE_DIR}/platform/seh/exception_frame_i686.cpp
    ${CMAKE_SOURCE_DIR}/platform/seh/runtime_locks_i686.cpp)
# The library's objects, for the DLL and for the 32-bit benchmark.
add_library(korvane_objects OBJECT ${KORVANE_LIBRARY_SOURCES} ${KV_RPC_DIR}/KorvaneRegistry.h
    ${KV_RPC_DIR}/KorvaneRegistry_c.c)
target_include_directories(korvane_objects PRIVATE ${KV_RPC_DIR} ${CMAKE_SOURCE_DIR})
target_compile_options(korvane_objects PRIVATE ${KORVANE_LIBRARY_WARNINGS} -g)
target_compile_definitions(korvane_objects PRIVATE KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}" WINVER=0x0601
    _WIN32_WINNT=0x0601)
set(KORVANE_SYSTEM_LIBRARIES advapi32 user32 kernel32 rpcrt4 shlwapi shell32 iphlpapi setupapi ole32 oleaut32 uuid)

add_library(Korvane SHARED $<TARGET_OBJECTS:korvane_objects> ${KORVANE_DEF} ${CMAKE_BINARY_DIR}/generated/Korvane.rc)
set_target_properties(Korvane PROPERTIES PREFIX "" OUTPUT_NAME Korvane)
# Only system DLLs at run time: the C++ runtime goes in whole.
target_link_options(Korvane PRIVATE -static -static-libgcc -static-libstdc++)
target_link_libraries(Korvane PRIVATE ${KORVANE_SYSTEM_LIBRARIES})
# Built with debug information, which goes to Korvane.dll.debug beside the
# DLL; the DLL itself is stripped and names that file (.gnu_debuglink), where
# gdb and other debuggers find it.
find_program(KORVANE_OBJCOPY NAMES i686-w64-mingw32-objcopy REQUIRED)
find_program(KORVANE_STRIP NAMES i686-w64-mingw32-strip REQUIRED)
add_custom_command(TARGET Korvane POST_BUILD
    COMMAND ${KORVANE_OBJCOPY} --only-keep-debug $<TARGET_FILE:Korvane> $<TARGET_FILE:Korvane>.debug
    COMMAND ${KORVANE_STRIP} --strip-debug --strip-unneeded $<TARGET_FILE:Korvane>
    COMMAND ${KORVANE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE:Korvane>.debug $<TARGET_FILE:Korvane>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:Korvane>
    COMMENT "Korvane.dll: debug information to Korvane.dll.debug, the DLL stripped")

# Korvane.lib, the import library for Microsoft's linker, made from the
# module-definition file in the short import format that lib.exe writes:
# each name imported by its plain name, as the DLL exports it.
find_program(KORVANE_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 PATHS /usr/lib/llvm-14/bin REQUIRED)
set(KORVANE_MSVC_IMPORT_LIB ${CMAKE_BINARY_DIR}/Korvane.lib)
add_custom_command(OUTPUT ${KORVANE_MSVC_IMPORT_LIB}
    COMMAND ${KORVANE_LLVM_DLLTOOL} -m i386 -D Korvane.dll -d ${KORVANE_DEF} -l ${KORVANE_MSVC_IMPORT_LIB}
    DEPENDS ${KORVANE_DEF}
    COMMENT "Korvane.lib from Korvane.def")
add_custom_target(Korvane_msvc_import_lib ALL DEPENDS ${KORVANE_MSVC_IMPORT_LIB})

# cmake --install: the DLL and its debug file in bin; the import libraries
# (libKorvane.dll.a for mingw-w64, Korvane.lib for Microsoft's linker) and
# the module-definition file in lib; the public header in include.
include(GNUInstallDirs)
install(TARGETS Korvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES $<TARGET_FILE:Korvane>.debug DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KORVANE_DEF} ${KORVANE_MSVC_IMPORT_LIB} DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/api/Korvane.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The programs that run under Wine: Windows 7 interfaces, the runtimes
# linked in whole.
function(korvane_windows_program name)
    add_executable(${name} ${ARGN})
    target_compile_definitions(${name} PRIVATE WINVER=0x0601 _WIN32_WINNT=0x0601)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()

file(GLOB KV_CONFORMANCE_CASES CONFIGURE_DEPENDS tests/conformance/cases_*.cpp)
korvane_windows_program(conformance ${KV_CONFORMANCE_CASES} tests/conformance/main.cpp tests/conformance/fixture_windows.cpp)
target_link_libraries(conformance PRIVATE advapi32 user32 shlwapi setupapi iphlpapi wlanapi ole32 oleaut32)

korvane_windows_program(smoke tests/wine/smoke.cpp)
target_compile_definitions(smoke PRIVATE KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}")
target_link_libraries(smoke PRIVATE advapi32 user32)

# The forwarding path under Wine: a test service on the registry service's
# endpoint and the program that makes the DLL forward to it.
korvane_windows_program(registry_service tests/wine/registry_service.cpp ${KV_RPC_DIR}/KorvaneRegistry.h ${KV_RPC_DIR}/KorvaneRegistry_s.c)
target_include_directories(registry_service PRIVATE ${KV_RPC_DIR})
target_link_libraries(registry_service PRIVATE rpcrt4)

korvane_windows_program(rpc_forwarding tests/wine/rpc_forwarding.cpp)
target_link_libraries(rpc_forwarding PRIVATE advapi32)

# What load and unload cycles leave behind, against a minimal C++ DLL made
# by the same toolchain and link flags.
add_library(minimal_dll SHARED tests/wine/minimal_dll.cpp)
set_target_properties(minimal_dll PROPERTIES PREFIX "" OUTPUT_NAME minimal)
target_link_options(minimal_dll PRIVATE -static -static-libgcc -static-libstdc++)
# A DLL with an import of Windows Vista, which tools/check-dll.sh must refuse.
add_library(late_import_dll SHARED tests/wine/late_import_dll.cpp)
set_target_properties(late_import_dll PROPERTIES PREFIX "" OUTPUT_NAME late_import)
target_compile_definitions(late_import_dll PRIVATE WINVER=0x0600 _WIN32_WINNT=0x0600)
target_link_options(late_import_dll PRIVATE -static -static-libgcc)
# A DLL with an import by ordinal alone, which tools/check-dll.sh must refuse
# too: its import library is made from a module-definition file that gives
# the function no name.
find_program(KORVANE_MINGW_DLLTOOL NAMES i686-w64-mingw32-dlltool REQUIRED)
set(KV_ORDINAL_IMPORT_LIB ${CMAKE_BINARY_DIR}/libordinal_import_shlwapi.a)
add_custom_command(OUTPUT ${KV_ORDINAL_IMPORT_LIB}
    COMMAND ${KORVANE_MINGW_DLLTOOL} -d ${CMAKE_SOURCE_DIR}/tests/wine/ordinal_import.def -l ${KV_ORDINAL_IMPORT_LIB}
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/wine/ordinal_import.def
    COMMENT "an import library of one shlwapi.dll function by ordinal")
add_custom_target(ordinal_import_lib DEPENDS ${KV_ORDINAL_IMPORT_LIB})
add_library(ordinal_import_dll SHARED tests/wine/ordinal_import_dll.cpp)
set_target_properties(ordinal_import_dll PROPERTIES PREFIX "" OUTPUT_NAME ordinal_import)
add_dependencies(ordinal_import_dll ordinal_import_lib)
target_link_options(ordinal_import_dll PRIVATE -static -static-libgcc)
target_link_libraries(ordinal_import_dll PRIVATE ${KV_ORDINAL_IMPORT_LIB})
korvane_windows_program(load_cycles tests/wine/load_cycles.cpp)
target_include_directories(load_cycles PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(load_cycles PRIVATE KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}")
add_dependencies(load_cycles Korvane minimal_dll)

# A caller written against the public header only, compiled as C89 and as
# C++, linked with the import library.
foreach(_language c cpp)
    korvane_windows_program(header_${_language} tests/wine/header_check.${_language})
    target_include_directories(header_${_language} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(header_${_language} PRIVATE KORVANE_CALLER_TAG="${KORVANE_CALLER_TAG}"
        KORVANE_FILE_VERSION="${KORVANE_FILE_VERSION}" KORVANE_PRODUCT_VERSION="${KORVANE_PRODUCT_VERSION}"
        KORVANE_COMPANY="${KORVANE_COMPANY}")
    target_compile_options(header_${_language} PRIVATE -Wall -Wextra -Werror)
    target_link_libraries(header_${_language} PRIVATE Korvane version)
endforeach()
set_target_properties(header_c PROPERTIES C_STANDARD 90 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)

# The passphrase mapping's benchmark as a 32-bit Windows program, over the
# library's objects: the table of bench_korvane_bench's first part.
korvane_windows_program(mapping_bench bench/windows/mapping_bench.cpp $<TARGET_OBJECTS:korvane_objects>)
target_include_directories(mapping_bench PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(mapping_bench PRIVATE -Wall -Wextra -Werror)
target_link_libraries(mapping_bench PRIVATE ${KORVANE_SYSTEM_LIBRARIES})
