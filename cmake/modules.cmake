# Helpers shared by every module's CMakeLists.txt.

# Warnings for our own code; third-party headers come in as system includes.
set(MIRN_WARNINGS -Wall -Wextra -Wpedantic)

# Precompiled headers, for a heavy third-party header that most files of a module include
# (PRECOMPILE <header>): nlohmann/json in mirn_os_actions takes an eighth off those files. The standard
# headers and GoogleTest gain nothing measurable here (the cost is in instantiation and code
# generation), so targets get none by default. Below a few files precompiling costs more than
# it saves.
option(MIRN_PRECOMPILED_HEADERS "Precompile the heavy headers modules ask for" ON)
set(MIRN_PCH_MIN_SOURCES 3)

# Unity builds: a module's sources are compiled a few at a time in one unit, so the headers they
# share are parsed once and the templates they share are instantiated and generated once.
option(MIRN_UNITY_BUILD "Compile each module's sources in batches" ON)
set(MIRN_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per unity batch")

function(mirn_unity target)
  if(MIRN_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${MIRN_UNITY_BATCH_SIZE})
    # A batch includes its sources, so GCC takes a class of a .cpp that holds a file-local type
    # for a header's and warns; in a real header the warning still fires in the non-unity build.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# mirn_precompile(<target> <number of sources> [<headers...>])
function(mirn_precompile target source_count)
  if(NOT MIRN_PRECOMPILED_HEADERS OR NOT ARGN OR source_count LESS MIRN_PCH_MIN_SOURCES)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()

# mirn_library(<target> SOURCES <files...> [PUBLIC_DEPS <targets...>] [PRIVATE_DEPS <targets...>]
#              [PRECOMPILE <headers...>])
# A static library whose headers are included as "<folder>/<file>.hpp" relative to the folder
# that contains the module folder (runtime/, runtime/ui/toolkit/.., apps/settings/src/..).
function(mirn_library target)
  cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS;PRECOMPILE"
                        ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  mirn_unity(${target})
  list(LENGTH ARG_SOURCES source_count)
  mirn_precompile(${target} ${source_count} ${ARG_PRECOMPILE})
  if(NOT ARG_INCLUDE_ROOT)
    get_filename_component(ARG_INCLUDE_ROOT ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  endif()
  target_include_directories(${target} PUBLIC ${ARG_INCLUDE_ROOT})
  target_compile_options(${target} PRIVATE ${MIRN_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# mirn_test(<target> SOURCES <files...> DEPS <targets...> [PRECOMPILE <headers...>] [LOCK <name>]
#           [COST <n>])
# One GoogleTest executable per module; each test case becomes its own ctest entry.
# LOCK names a resource its tests hold one at a time (ctest's RESOURCE_LOCK): a program that allows
# one instance per user, say. COST is ctest's estimate of a test's cost (the default is 0): the
# dearer start first.
function(mirn_test target)
  cmake_parse_arguments(ARG "" "LOCK;COST" "SOURCES;DEPS;PRECOMPILE" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  mirn_unity(${target})
  list(LENGTH ARG_SOURCES source_count)
  mirn_precompile(${target} ${source_count} ${ARG_PRECOMPILE})
  # Test code is compiled for build speed, and a failing check names its own file and line; the
  # libraries under test keep the build type's flags. -O1 compiles faster than -O0 here: at -O0
  # GCC emits every inline function of GoogleTest and our headers that a test file instantiates.
  target_compile_options(${target} PRIVATE ${MIRN_WARNINGS} -O1 -g0)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  # Helpers shared by tests of several modules: "support/<file>.hpp".
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${target} PRIVATE
    MIRN_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
    MIRN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # No test reaches the session or system bus of the machine it runs on (nor a keyring or a
  # service activated there), nor its print server: a test that needs one starts its own and
  # names it.
  set(lock)
  if(ARG_LOCK)
    set(lock RESOURCE_LOCK ${ARG_LOCK})
  endif()
  # A run in parallel starts the costliest tests first; a fresh clone has no timings of its own,
  # so the tests that take minutes (or take turns on a lock) say so, or they start last and the
  # run ends waiting on them one or two at a time.
  set(cost)
  if(ARG_COST)
    set(cost COST ${ARG_COST})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ${lock} ${cost}
    ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/mirn-tests-start-their-own-bus;DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/mirn-tests-start-their-own-system-bus;CUPS_SERVER=/nonexistent/mirn-tests-start-their-own-cupsd.sock;MIRN_RFKILL_CLASS=/nonexistent/mirn-tests-fake-their-own-rfkill;MIRN_RFKILL_DEVICE=/nonexistent/mirn-tests-fake-their-own-rfkill")
endfunction()

# mirn_bench(<target> SOURCES <files...> DEPS <targets...>)
function(mirn_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${MIRN_WARNINGS})
  # Helpers shared by several benchmarks: "support/<file>.hpp".
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  # A benchmark that starts the tests' simulated services takes their scripts from the fixtures.
  target_compile_definitions(${target} PRIVATE
    MIRN_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# Adds every direct subfolder of <dir> that has a CMakeLists.txt, in name order. The build
# checks the folders again (CONFIGURE_DEPENDS), so a module added later is configured by the
# next build without a configure step of its own.
function(mirn_add_subdirectories dir)
  file(GLOB manifests CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
       ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*/CMakeLists.txt)
  list(SORT manifests)
  foreach(manifest IN LISTS manifests)
    get_filename_component(child ${manifest} DIRECTORY)
    add_subdirectory(${dir}/${child})
  endforeach()
endfunction()
