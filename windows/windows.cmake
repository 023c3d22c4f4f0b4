# The project cross-built for Windows (make windows, windows/build.sh): the same rooms and
# programs, with the platform's parts that differ from POSIX in files of their own (windows/host,
# windows/posix), every program linked statically so that it needs no DLL beside it, and what the
# build's generators make (the character sets, the pictures, the music) taken from the native
# build named in RUCKON_NATIVE_BUILD, since those generators run on this machine.
set(RUCKON_NATIVE_BUILD "" CACHE PATH "the native build folder, with the character sets and the game folder")
if(NOT RUCKON_NATIVE_BUILD)
  message(FATAL_ERROR "the Windows build needs RUCKON_NATIVE_BUILD (windows/build.sh gives it)")
endif()

# The tests run under Wine, in a prefix of the build's own (windows/test.sh makes it).
set(CMAKE_CROSSCOMPILING_EMULATOR sh ${CMAKE_SOURCE_DIR}/windows/wine.sh ${CMAKE_BINARY_DIR}/wine-prefix)
# The test programs are asked for their tests when ctest runs, not while they are built.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# Windows 10's interfaces (the console's VT mode); no min and max macros from windows.h; SDL
# leaves main alone.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN
                        SDL_MAIN_HANDLED __USE_MINGW_ANSI_STDIO=1
                        _POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# Every program carries its C and C++ runtimes and the threads' library.
add_link_options(-static -static-libgcc -static-libstdc++)

# SDL2 and libopenmpt are static: their own dependencies come from their .pc files' private
# lists, which pkg_check_modules keeps in *_STATIC_LDFLAGS.
set_property(TARGET PkgConfig::SDL2 PROPERTY INTERFACE_LINK_LIBRARIES ${SDL2_STATIC_LDFLAGS})
set_property(TARGET PkgConfig::OPENMPT PROPERTY INTERFACE_LINK_LIBRARIES ${OPENMPT_STATIC_LDFLAGS})

# What POSIX has and Windows lacks, for the sources that use it: its headers (windows/posix/
# include) and their functions over Windows' own (windows/posix/*.cpp), linked to everything.
add_library(posix_windows STATIC
  ${CMAKE_CURRENT_LIST_DIR}/posix/files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix/mapping.cpp
  ${CMAKE_CURRENT_LIST_DIR}/posix/console.cpp)
target_include_directories(posix_windows PUBLIC ${CMAKE_CURRENT_LIST_DIR}/posix/include)
link_libraries(posix_windows)
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/posix/include)

# A data file of the game directory that a generator made in the native build: copied from its
# game folder into this one, by `target`.
function(ruckon_native_data_files target)
  set(outputs)
  foreach(name ${ARGN})
    add_custom_command(
      OUTPUT ${RUCKON_GAME_DIR}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy ${RUCKON_NATIVE_BUILD}/ruckon/${name} ${RUCKON_GAME_DIR}/${name}
      DEPENDS ${RUCKON_NATIVE_BUILD}/ruckon/${name}
      COMMENT "Taking ${name} from the native build")
    list(APPEND outputs ${RUCKON_GAME_DIR}/${name})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  ruckon_data_file(${target} ${outputs})
endfunction()

# A further name of a program of the game directory: Windows has no links a player's unzip keeps,
# so the file is a small program of its own (launcher.cpp) that starts the program file under
# that name; 16 KiB where a copy of the program would be 5 MiB.
if(NOT TARGET program_launcher)
  add_executable(program_launcher ${CMAKE_CURRENT_LIST_DIR}/launcher.cpp)
  target_link_options(program_launcher PRIVATE -municode -s)
  set_target_properties(program_launcher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/windows)
endif()
function(ruckon_windows_program_link name dosname program)
  if(NOT dosname MATCHES "\\.exe$")
    set(dosname ${dosname}.exe)
  endif()
  set_property(GLOBAL APPEND PROPERTY RUCKON_WINDOWS_LAUNCHERS ${dosname})
  add_executable(${name} IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${RUCKON_GAME_DIR}/${dosname})
  add_dependencies(${name} ${program} program_launcher)
endfunction()

# The window's front end, with the Windows files in place of the X server's shared memory and the
# sound server's speakers.
macro(ruckon_windows_host_sdl)
  add_library(host_sdl OBJECT sdl/sdl_frontend.cpp sdl/keymap.cpp sdl/gamepad.cpp sdl/speakers.cpp
              sdl/late_sign.cpp
              ${CMAKE_SOURCE_DIR}/windows/host/display_probe_windows.cpp
              ${CMAKE_SOURCE_DIR}/windows/host/x11_shm_windows.cpp
              ${CMAKE_SOURCE_DIR}/windows/host/pulse_speakers_windows.cpp)
  target_include_directories(host_sdl PRIVATE ${CMAKE_SOURCE_DIR}/host/sdl)
  target_link_libraries(host_sdl PUBLIC host_core PRIVATE PkgConfig::SDL2)
  add_library(host_headless OBJECT headless/headless.cpp headless/wav.cpp)
  target_link_libraries(host_headless PUBLIC host_core host_scripted PRIVATE Threads::Threads)
  # The game on two machines, its sockets through Winsock (windows/host/socket_windows.cpp); of
  # the lobby only its datagrams, which the meeting speaks: the lobby's server stays Linux's.
  add_library(lobby_wire STATIC ${CMAKE_SOURCE_DIR}/lobby/protocol.cpp)
  target_include_directories(lobby_wire PUBLIC ${CMAKE_SOURCE_DIR}/lobby/include)
  add_subdirectory(net)
endmacro()

# ruckon97.exe, the game folder's command on Windows, beside the programs it starts.
macro(ruckon_windows_command)
  add_executable(ruckon97 ${CMAKE_SOURCE_DIR}/windows/ruckon97_windows.cpp
                 ${CMAKE_SOURCE_DIR}/packaging/command/options.cpp)
  target_include_directories(ruckon97 PRIVATE ${CMAKE_SOURCE_DIR}/packaging/command)
  target_compile_definitions(ruckon97 PRIVATE RUCKON_VERSION="${PROJECT_VERSION}")
  target_link_libraries(ruckon97 PRIVATE host_core)
  ruckon_program(ruckon97 ruckon97)
  # The launchers under the further names of the programs (ruckon_windows_program_link).
  get_property(launchers GLOBAL PROPERTY RUCKON_WINDOWS_LAUNCHERS)
  foreach(dosname ${launchers})
    add_custom_command(TARGET program_launcher POST_BUILD COMMAND ${CMAKE_COMMAND} -E copy
                       $<TARGET_FILE:program_launcher> ${RUCKON_GAME_DIR}/${dosname})
    ruckon_data_file(program_launcher ${RUCKON_GAME_DIR}/${dosname})
  endforeach()
endmacro()

# The tests' support links libutil for its pseudo-terminals, which Windows has not
# (windows/tests/run_windows.cpp says so): nothing stands for it.
add_library(util INTERFACE)

# ruckon97.exe in a window under Wine and an X server of its own (windows/window_test.sh).
if(BUILD_TESTING)
  # Its window closed as by the close box, from a program of the test's (close_window.cpp); the
  # same launch on Linux, from the native build, closed by the window manager's message.
  add_executable(close_window ${CMAKE_SOURCE_DIR}/windows/tests/close_window.cpp)
  set_target_properties(close_window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  add_test(NAME windows.window COMMAND bash ${CMAKE_SOURCE_DIR}/windows/window_test.sh
                                       ${CMAKE_BINARY_DIR}/ruckon $<TARGET_FILE:close_window>
                                       ${RUCKON_NATIVE_BUILD} ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(windows.window PROPERTIES TIMEOUT 180 RUN_SERIAL ON SKIP_RETURN_CODE 77)
  # A game on two machines over Winsock on 127.0.0.1: two Windows processes, then a Windows host
  # and a Linux joiner, by an address and by a code through the Linux lobby, each game's merged
  # input on one PC too (windows/net_test.sh).
  add_test(NAME windows.net COMMAND bash ${CMAKE_SOURCE_DIR}/windows/net_test.sh
                                    ${CMAKE_BINARY_DIR}/ruckon ${RUCKON_NATIVE_BUILD}
                                    ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(windows.net PROPERTIES TIMEOUT 300)
  # ruckon97.exe's options against the Linux command's (windows/options_test.sh). It writes the
  # settings file of the prefix's %APPDATA%\ruckon97, which every program there reads: alone.
  add_test(NAME windows.options COMMAND bash ${CMAKE_SOURCE_DIR}/windows/options_test.sh
                                        ${CMAKE_BINARY_DIR}/ruckon
                                        ${RUCKON_NATIVE_BUILD}/packaging/bin/ruckon97
                                        ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(windows.options PROPERTIES TIMEOUT 120 RUN_SERIAL ON)
  # The music through SDL's Windows audio and Wine's driver into a sound server of the test's
  # (windows/sound_test.sh); in the X server, with the player's folder of its own: alone.
  add_test(NAME windows.sound COMMAND bash ${CMAKE_SOURCE_DIR}/windows/sound_test.sh
                                      ${CMAKE_BINARY_DIR}/ruckon ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(windows.sound PROPERTIES TIMEOUT 180 RUN_SERIAL ON SKIP_RETURN_CODE 77)
endif()
