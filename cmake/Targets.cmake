# Small helpers so each folder's CMakeLists.txt is one line: a folder is one library, one
# program or one test executable built from the .cpp files in it.

# GCC 12 reports -Wrestrict, -Wstringop-overflow and -Warray-bounds falsely inside std::string and vector
# inserts at -O2 and -O3; they never fail a build.
set(BP_WARNINGS -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers -Wno-error=restrict
    -Wno-error=stringop-overflow -Wno-error=array-bounds)
# The -Wrestrict one sits inside libstdc++'s operator+(const char*, std::string&&) (GCC bug 105329),
# a pattern every file uses: silenced for that compiler's optimised builds only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND BP_WARNINGS $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()
set(BP_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

# Off by default: GCC 12 fails now and then while writing a precompiled header on a loaded
# machine ("PCH allocation failure", internal compiler errors), and ccache already spares the cost.
option(BP_PCH "Precompile the heavy third-party headers once per target" OFF)
# LLVM's linker links the large sanitizer executables in a fraction of the time of GNU ld.
option(BP_LLD "Link with lld where the compiler can" ON)
if(BP_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld BP_HAVE_LLD)
  if(BP_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# A clean build spends most of its time parsing the same standard, JSON and GoogleTest headers in
# every file: one translation unit per batch of a folder's sources parses them once per batch.
option(BP_UNITY "Compile each folder's sources in batches (unity build)" ON)
set(BP_UNITY_BATCH 16 CACHE STRING "Source files per unity batch")

# The libraries' layers, lowest first. A library links only with libraries of lower layers and
# includes only headers of what it links, so data flows one way: engine ← game layers ← app.
# Where a lower layer must call up it owns a small interface that the higher layer implements and
# installs (the chapter opens windows through AppObject, which BaseApp implements; frame
# animations read their folders through SeqImageSource, which the resource manager installs).
# A new library takes its place here; bp_library refuses one that is missing or links upwards.
set(BP_LAYERS
    # engine and platform SDK stand-ins, each only on those before it
    engine_core engine_io engine_serialize engine_input engine_web engine_bundle engine_prefs
    engine_physics engine_render engine_anim engine_audio engine_ui engine_runtime
    sdk_shatter_geom sdk_shatter_scene sdk_account sdk_ads
    # the game server: nothing of the game, the game's main embeds it
    gamesvr_lib
    # the game: common library, resources, sound, chapter records, server client, player progress
    # (StrengthMgr reaches the ad manager through an interface of its own), adverts (they record
    # through GameData), chapter runtime, pieces, windows, scenes; main sits on top
    libCommon resmgr sound level_records net progress ads level objects ui app editor)

function(bp_setup target)
  target_compile_options(${target} PRIVATE ${BP_WARNINGS})
  if(BP_PCH)
    # nlohmann/json alone is two seconds of every compile; almost every file sees it.
    target_precompile_headers(${target} PRIVATE <nlohmann/json.hpp> <glm/glm.hpp> <glm/gtc/quaternion.hpp>
                              <string> <vector> <memory> <functional> <map>)
  endif()
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(BP_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BP_UNITY_BATCH})
    # A fixture in an anonymous namespace is fine in its own file; GCC only objects once the file
    # is included into a batch.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    # Sources added later from other folders are only known once the folder's file is read.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL bp_unity_borrowed [[${target}]])")
  endif()
  if(BP_SANITIZE)
    target_compile_options(${target} PRIVATE ${BP_SANITIZE_FLAGS})
    # The tests start these executables over a thousand times; position-independent, each start
    # first applies some two million relocations.
    target_link_options(${target} PUBLIC ${BP_SANITIZE_FLAGS} -no-pie)
  endif()
endfunction()

# bp_unity_alone(file ...): sources of this folder compiled on their own, outside the batches: a
# helper of the same name in another file of the folder would clash once both share a batch.
function(bp_unity_alone)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# A source borrowed from another folder (a test compiling the program's start-up pieces) was
# written beside that folder's files, not this one's: it compiles on its own.
function(bp_unity_borrowed target)
  get_target_property(srcs ${target} SOURCES)
  foreach(src IN LISTS srcs)
    cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE OUTPUT_VARIABLE abs)
    cmake_path(GET abs PARENT_PATH dir)
    if(NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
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

# A library's own libraries must all sit in lower layers.
function(bp_check_layer name)
  list(FIND BP_LAYERS ${name} own)
  if(own EQUAL -1)
    message(FATAL_ERROR "${name}: not in BP_LAYERS (cmake/Targets.cmake); give it its layer there")
  endif()
  foreach(dep IN LISTS ARGN)
    list(FIND BP_LAYERS ${dep} layer)
    if(layer GREATER_EQUAL own)
      message(FATAL_ERROR "${name} links ${dep}, which is not below it in BP_LAYERS")
    endif()
  endforeach()
endfunction()

# bp_library(name DEPS a b ...): a static library of this folder's sources.
function(bp_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  bp_check_layer(${name} ${A_DEPS})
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
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_LIST ${name}_TESTS
    PROPERTIES ${A_PROPERTIES})
  # The discovery passes properties on as a flat list and so splits any value at its ";": an
  # environment of two variables is set after discovery instead, by a file CTest reads next.
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  file(GENERATE OUTPUT ${env_file} CONTENT "foreach(t IN LISTS ${name}_TESTS)
  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT \"SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy\")
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
