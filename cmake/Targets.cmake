# Small helpers so each folder's CMakeLists.txt is one line: a folder is one library, one
# program or one test executable built from the .cpp files in it.

# GCC 12 reports -Wrestrict, -Wstringop-overflow and -Warray-bounds falsely inside std::string and vector
# inserts at -O2 and -O3; they stay warnings there.
set(BP_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers -Wno-error=restrict
    -Wno-error=stringop-overflow -Wno-error=array-bounds)
set(BP_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

option(BP_PCH "Precompile the heavy third-party headers once per target" ON)

function(bp_setup target)
  target_compile_options(${target} PRIVATE ${BP_WARNINGS})
  if(BP_PCH)
    # nlohmann/json alone is two seconds of every compile; almost every file sees it.
    target_precompile_headers(${target} PRIVATE <nlohmann/json.hpp> <glm/glm.hpp> <glm/gtc/quaternion.hpp>
                              <string> <vector> <memory> <functional> <map>)
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(BP_SANITIZE)
    target_compile_options(${target} PRIVATE ${BP_SANITIZE_FLAGS})
    target_link_options(${target} PUBLIC ${BP_SANITIZE_FLAGS})
  endif()
endfunction()

function(bp_sources out)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# A folder still without sources (being written) is left out with a note instead of failing.
macro(bp_require_sources name)
  if(NOT srcs)
    message(STATUS "${name}: no sources yet, left out")
    return()
  endif()
endmacro()

# bp_library(name DEPS a b ...): a static library of this folder's sources.
function(bp_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  bp_sources(srcs)
  bp_require_sources(${name})
  add_library(${name} STATIC ${srcs})
  bp_setup(${name})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# bp_program(name DEPS ...): an executable placed at the top of the build tree.
function(bp_program name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  bp_sources(srcs)
  bp_require_sources(${name})
  add_executable(${name} ${srcs})
  bp_setup(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# bp_test(name DEPS ... [PROPERTIES key value ...]): one GoogleTest executable; every test case
# becomes a CTest test, with the given CTest properties added (fixtures, for example).
function(bp_test name)
  cmake_parse_arguments(A "" "" "DEPS;PROPERTIES" ${ARGN})
  bp_sources(srcs)
  bp_require_sources(${name})
  add_executable(${name} ${srcs})
  bp_setup(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE BP_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                             BP_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ${A_PROPERTIES} ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
endfunction()
