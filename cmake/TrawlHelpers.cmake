# Helpers shared by every folder: source globbing, one test executable per test file,
# benchmarks, and fuzz targets with their saved-corpus replay.

# Collects the .cpp files of one folder (not its subfolders) into OUT_VAR.
function(trawl_glob_sources OUT_VAR DIR)
  file(GLOB found CONFIGURE_DEPENDS ${DIR}/*.cpp)
  list(FILTER found EXCLUDE REGEX "/main\\.cpp$")
  set(${OUT_VAR} ${found} PARENT_SCOPE)
endfunction()

# trawl_library(NAME [SHARED] [EXTRA_SOURCES <files...>] DEPS <targets...>)
# The library of one folder: its .cpp files (not its subfolders'), the include root of the
# checkout, and the libraries of the layers below it, linked PUBLIC so that a folder's
# users see what it builds on. A folder may use only what DEPS names: the linker refuses
# a call upward.
function(trawl_library NAME)
  cmake_parse_arguments(L "SHARED" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  trawl_glob_sources(sources ${CMAKE_CURRENT_SOURCE_DIR})
  list(APPEND sources ${L_EXTRA_SOURCES})
  if(L_SHARED)
    add_library(${NAME} SHARED ${sources})
    # Every symbol must be resolved here, not left for whoever loads the library.
    target_link_options(${NAME} PRIVATE -Wl,--no-undefined)
  else()
    add_library(${NAME} STATIC ${sources})
  endif()
  target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${NAME} PUBLIC ${L_DEPS})
  trawl_layer(${NAME})
endfunction()

# trawl_layer(TARGET [FOLDER dir]): names TARGET as the library of the folder that builds it
# (or of dir, relative to the checkout), for the layer check (scripts/check-layers.sh),
# which links each one against only what its folder may use. The list is written to
# layer-libraries.txt in the build by trawl_write_layers().
function(trawl_layer TARGET)
  cmake_parse_arguments(L "" "FOLDER" "" ${ARGN})
  if(L_FOLDER)
    set(folder ${L_FOLDER})
  else()
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set_property(GLOBAL APPEND PROPERTY TRAWL_LAYER_LIBRARIES "${folder}/ $<TARGET_FILE:${TARGET}>")
endfunction()

function(trawl_write_layers)
  get_property(lines GLOBAL PROPERTY TRAWL_LAYER_LIBRARIES)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layer-libraries.txt CONTENT "${content}\n")
endfunction()

set(TRAWL_SHARED_DIR ${CMAKE_SOURCE_DIR}/../shared CACHE PATH "The shared/ folder beside the checkout")

# trawl_test(FILE LIBS <targets...> [LABELS <labels...>] [TIMEOUT s])
# One executable per test file, named after the file. Every test runs with a fresh
# TRAWL_HOME, the offscreen Qt platform and a UTF-8 locale; the code never sets these.
function(trawl_test FILE)
  cmake_parse_arguments(T "" "TIMEOUT" "LIBS;LABELS" ${ARGN})
  get_filename_component(name ${FILE} NAME_WE)
  get_filename_component(folder ${FILE} DIRECTORY)
  get_filename_component(folder ${folder} NAME)
  set(target ${folder}_${name})
  add_executable(${target} ${FILE})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/${folder})
  set(home ${CMAKE_BINARY_DIR}/testhome/${target})
  set(tmp ${CMAKE_BINARY_DIR}/testtmp/${target})
  # Each run starts from an empty program directory and an empty scratch directory.
  add_test(NAME ${folder}.${name}
           COMMAND /bin/sh -c "rm -rf '${home}' '${tmp}' && mkdir -p '${home}' '${tmp}' && exec \"$0\" \"$@\"" $<TARGET_FILE:${target}>)
  set_tests_properties(${folder}.${name} PROPERTIES
    ENVIRONMENT "TRAWL_HOME=${home};TRAWL_TEST_TMP=${tmp};QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;TRAWL_BIN_DIR=${CMAKE_BINARY_DIR}/bin;TRAWL_SOURCE_DIR=${CMAKE_SOURCE_DIR};TRAWL_SHARED_DIR=${TRAWL_SHARED_DIR}"
    LABELS "${T_LABELS}")
  if(T_TIMEOUT)
    set_tests_properties(${folder}.${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    set_tests_properties(${folder}.${name} PROPERTIES TIMEOUT 600)
  endif()
endfunction()

# trawl_bench(FILE LIBS <targets...>): one Google Benchmark executable per file.
function(trawl_bench FILE)
  cmake_parse_arguments(B "" "" "LIBS" ${ARGN})
  get_filename_component(name ${FILE} NAME_WE)
  add_executable(bench_${name} ${FILE})
  target_link_libraries(bench_${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# The sanitizers of the fuzz builds: float-cast-overflow is not part of GCC's
# "undefined" set, and a number read from a file can overflow an integer cast.
set(TRAWL_SANITIZE_FLAGS -fsanitize=address,undefined,float-cast-overflow)

# trawl_asan_variant(TARGET): a static copy of a library built with AddressSanitizer and
# UndefinedBehaviorSanitizer, for the fuzz targets: its sources and its own compile
# definitions, nothing linked yet (trawl_instrumented links it).
function(trawl_asan_variant TARGET)
  get_target_property(srcs ${TARGET} SOURCES)
  get_target_property(srcdir ${TARGET} SOURCE_DIR)
  set(abs "")
  foreach(s ${srcs})
    if(IS_ABSOLUTE ${s})
      list(APPEND abs ${s})
    else()
      list(APPEND abs ${srcdir}/${s})
    endif()
  endforeach()
  add_library(${TARGET}_asan STATIC EXCLUDE_FROM_ALL ${abs})
  target_include_directories(${TARGET}_asan PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${TARGET}_asan
    PRIVATE $<TARGET_PROPERTY:${TARGET},COMPILE_DEFINITIONS>
    PUBLIC $<TARGET_PROPERTY:${TARGET},INTERFACE_COMPILE_DEFINITIONS>)
  target_compile_options(${TARGET}_asan PUBLIC ${TRAWL_SANITIZE_FLAGS} -fno-omit-frame-pointer)
  target_link_options(${TARGET}_asan PUBLIC ${TRAWL_SANITIZE_FLAGS})
  if(TRAWL_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Coverage inside the libraries too, so the fuzzer sees the parsers' branches.
    target_compile_options(${TARGET}_asan PUBLIC -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# True in OUT_VAR when LIB is a library built from this checkout (not an imported one
# such as OpenSSL::SSL, nor a system library named by its file).
function(trawl_is_own_library OUT_VAR LIB)
  set(own FALSE)
  if(TARGET ${LIB})
    get_target_property(imported ${LIB} IMPORTED)
    get_target_property(type ${LIB} TYPE)
    if(NOT imported AND type MATCHES "^(STATIC|SHARED)_LIBRARY$")
      set(own TRUE)
    endif()
  endif()
  set(${OUT_VAR} ${own} PARENT_SCOPE)
endfunction()

# trawl_instrumented(OUT_VAR LIBS...): the instrumented copies (LIB_asan) of the given
# libraries of ours, made once each, each copy linked to the instrumented copies of every
# library of ours it links, down to the last layer; outside libraries (OpenSSL, dl) are
# linked as they are. So a fuzz target that links these reaches no uninstrumented code
# of ours.
function(trawl_instrumented OUT_VAR)
  set(copies "")
  foreach(lib ${ARGN})
    trawl_is_own_library(own ${lib})
    if(NOT own)
      message(FATAL_ERROR "trawl_instrumented: ${lib} is not a library of this checkout")
    endif()
    if(NOT TARGET ${lib}_asan)
      trawl_asan_variant(${lib})
      get_target_property(deps ${lib} LINK_LIBRARIES)
      foreach(dep ${deps})
        trawl_is_own_library(depIsOwn ${dep})
        if(depIsOwn)
          trawl_instrumented(depCopy ${dep})
          target_link_libraries(${lib}_asan PUBLIC ${depCopy})
        elseif(dep)
          target_link_libraries(${lib}_asan PUBLIC ${dep})
        endif()
      endforeach()
    endif()
    list(APPEND copies ${lib}_asan)
  endforeach()
  set(${OUT_VAR} ${copies} PARENT_SCOPE)
endfunction()

# trawl_fuzz(NAME SOURCE [LIBS <libraries...>])
# Builds the fuzz target as a corpus replayer (every file of fuzz/corpus/NAME is fed to
# the target once, under the sanitizers) and registers that replay as a test. With
# TRAWL_LIBFUZZER on a clang build, also builds the real libFuzzer binary NAME_fuzzer.
# LIBS names the libraries of ours the target calls; both binaries link their
# instrumented copies (trawl_instrumented), never the plain ones.
function(trawl_fuzz NAME SOURCE)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  trawl_instrumented(F_LIBS ${F_LIBS})
  add_executable(fuzz_${NAME} ${SOURCE} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  target_link_libraries(fuzz_${NAME} PRIVATE ${F_LIBS})
  target_include_directories(fuzz_${NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(fuzz_${NAME} PRIVATE ${TRAWL_SANITIZE_FLAGS} -fno-omit-frame-pointer)
  target_link_options(fuzz_${NAME} PRIVATE ${TRAWL_SANITIZE_FLAGS})
  set_target_properties(fuzz_${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_test(NAME fuzz.${NAME} COMMAND fuzz_${NAME} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${NAME})
  set_tests_properties(fuzz.${NAME} PROPERTIES LABELS "quick;fuzz" TIMEOUT 600
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
  if(TRAWL_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${NAME}_fuzzer ${SOURCE})
    target_link_libraries(${NAME}_fuzzer PRIVATE ${F_LIBS})
    target_include_directories(${NAME}_fuzzer PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_options(${NAME}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${NAME}_fuzzer PRIVATE -fsanitize=fuzzer,address,undefined)
  endif()
endfunction()
