# The Windows build's tests, run under Wine (CMAKE_CROSSCOMPILING_EMULATOR) in a Wine prefix of
# the build tree's own, without a display. Each test program runs as one Wine process: starting
# Wine for every test case would cost more than the tests.
set(FROSTMARCH_WINE_ENVIRONMENT
  WINEPREFIX=${PROJECT_BINARY_DIR}/wine-prefix WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=" DISPLAY= WAYLAND_DISPLAY=)
# Every test under Wine needs the prefix complete before it starts.
add_test(NAME windows_wine_prefix COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/wine-prefix ${PROJECT_BINARY_DIR}/wine-prefix)
set_tests_properties(windows_wine_prefix PROPERTIES LABELS windows FIXTURES_SETUP wine_prefix)

# Left out: the three cases that make symbolic links, which MinGW's C++ library cannot create;
# windows/path_links_test.cpp covers the same confinement with links the host makes.
set(windows_unit_tests_left_out
  PatchDestination.ConfinementResolvesDotsAndExistingLinks
  PatchDestination.ConfinementAcceptsAFolderLinkedDirectlyIntoTheGameFolderButNothingEscapingIt
  GameFolderConfinement.FollowsEveryLinkOnTheWayAndTrustsOnlyLinksTheGameFolderHoldsDirectly)
list(JOIN windows_unit_tests_left_out ":" left_out)
add_test(NAME windows_unit_tests COMMAND unit_tests --gtest_brief=1 --gtest_filter=-${left_out})
set_tests_properties(windows_unit_tests PROPERTIES LABELS "unit;windows" ENVIRONMENT "${FROSTMARCH_WINE_ENVIRONMENT}"
  FIXTURES_REQUIRED wine_prefix)

# Each program is one file that needs only DLLs every Windows 10 has.
add_test(NAME windows_imports
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/lib/windows-imports-check
          $<TARGET_FILE:frostmarch-cli> $<TARGET_FILE:frostmarch-cdn> $<TARGET_FILE:wow-frostmarch-launcher-web>
          $<TARGET_FILE:wow-frostmarch-launcher>)
set_tests_properties(windows_imports PROPERTIES LABELS windows)

# Each program declares in its manifest that it opens paths longer than 260 characters.
add_test(NAME windows_long_paths COMMAND sh -c
  "for program in \"$@\"; do grep -q '<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>' \"$program\" || { echo \"$program declares no longPathAware\"; exit 1; }; done"
  long-paths $<TARGET_FILE:frostmarch-cli> $<TARGET_FILE:frostmarch-cdn> $<TARGET_FILE:wow-frostmarch-launcher-web>
  $<TARGET_FILE:wow-frostmarch-launcher>)
set_tests_properties(windows_long_paths PROPERTIES LABELS windows)

# The Windows OS layer, with a stand-in game that records how it was started.
add_executable(record_start windows/record_start.cpp)
target_link_libraries(record_start PRIVATE frostmarch_platform)
# Folders linked by the host, which Wine shows as reparse points (it cannot make junctions itself).
set(linked_folders ${PROJECT_BINARY_DIR}/linked-folders)
add_test(NAME windows_linked_folders COMMAND sh -c
  "rm -rf '${linked_folders}' && mkdir -p '${linked_folders}/game/Other' '${linked_folders}/outside' && ln -s '${linked_folders}/game/Other' '${linked_folders}/game/Inner' && ln -s '${linked_folders}/outside' '${linked_folders}/game/Out'")
set_tests_properties(windows_linked_folders PROPERTIES LABELS windows FIXTURES_SETUP linked_folders)

# Game caches that are, or hold, a link to a folder outside, made anew for each run: clearing removes them.
set(linked_caches ${PROJECT_BINARY_DIR}/linked-caches)
add_test(NAME windows_linked_caches COMMAND sh -c
  "rm -rf '${linked_caches}' && mkdir -p '${linked_caches}/outside' '${linked_caches}/linked/Cache' '${linked_caches}/holding/Cache/WDB/enUS' && echo kept > '${linked_caches}/outside/keep.txt' && echo cache > '${linked_caches}/holding/Cache/WDB/enUS/creaturecache.wdb' && ln -s '${linked_caches}/outside' '${linked_caches}/linked/Cache/WDB' && ln -s '${linked_caches}/outside' '${linked_caches}/holding/Cache/WDB/elsewhere'")
set_tests_properties(windows_linked_caches PROPERTIES LABELS windows FIXTURES_SETUP linked_caches)

add_executable(windows_platform_tests windows/win32_platform_test.cpp windows/path_links_test.cpp
  windows/game_cache_links_test.cpp)
target_link_libraries(windows_platform_tests PRIVATE frostmarch_platform frostmarch_archive frostmarch_patches
  frostmarch_game GTest::gtest GTest::gtest_main)
target_include_directories(windows_platform_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(windows_platform_tests PRIVATE FROSTMARCH_RECORD_START="$<TARGET_FILE:record_start>"
  FROSTMARCH_LINKED_FOLDERS="Z:${linked_folders}" FROSTMARCH_LINKED_CACHES="Z:${linked_caches}")
add_dependencies(windows_platform_tests record_start)
add_test(NAME windows_platform_tests COMMAND windows_platform_tests --gtest_brief=1)
set_tests_properties(windows_platform_tests PROPERTIES LABELS windows ENVIRONMENT "${FROSTMARCH_WINE_ENVIRONMENT}"
  FIXTURES_REQUIRED "wine_prefix;linked_folders;linked_caches")

# The launcher's swap script run by the system's cmd, with a stand-in launcher that records its start.
add_executable(mark_started windows/mark_started.cpp)
add_executable(launcher_swap_tests windows/launcher_swap_test.cpp)
target_link_libraries(launcher_swap_tests PRIVATE frostmarch_selfupdate frostmarch_platform GTest::gtest GTest::gtest_main)
target_include_directories(launcher_swap_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(launcher_swap_tests PRIVATE FROSTMARCH_MARK_STARTED="$<TARGET_FILE:mark_started>")
add_dependencies(launcher_swap_tests mark_started)
add_test(NAME launcher_swap_tests COMMAND launcher_swap_tests --gtest_brief=1)
set_tests_properties(launcher_swap_tests PROPERTIES LABELS windows TIMEOUT 900 ENVIRONMENT "${FROSTMARCH_WINE_ENVIRONMENT}"
  FIXTURES_REQUIRED wine_prefix)

# The operator tool publishes the Windows launcher: it reads the release identity from the .exe.
if(FROSTMARCH_DEV_UPDATE_PRIVATE_KEY)
  add_test(NAME windows_publish_launcher
    COMMAND frostmarch-cdn launcher $<TARGET_FILE:wow-frostmarch-launcher> --version ${FROSTMARCH_LAUNCHER_VERSION}
            --out ${CMAKE_CURRENT_BINARY_DIR}/published-launcher --private-key ${FROSTMARCH_DEV_UPDATE_PRIVATE_KEY} --force)
  set_tests_properties(windows_publish_launcher PROPERTIES LABELS windows ENVIRONMENT "${FROSTMARCH_WINE_ENVIRONMENT}"
    PASS_REGULAR_EXPRESSION "launcher/${FROSTMARCH_LAUNCHER_VERSION}/wow-frostmarch-launcher.exe"
    FIXTURES_REQUIRED wine_prefix)
endif()

# The WebView2 window with a test double of the runtime: a DLL of our own that exports the
# runtime's entry point, laid out as the runtime's folder is (EBWebView\x64\EmbeddedBrowserWebView.dll).
set(webview2_double_folder ${CMAKE_CURRENT_BINARY_DIR}/webview2-double)
add_library(webview2_double SHARED windows/webview2_double/webview2_double.cpp)
target_link_libraries(webview2_double PRIVATE frostmarch_platform ole32 user32)
target_link_options(webview2_double PRIVATE -static -static-libgcc -static-libstdc++)
set_target_properties(webview2_double PROPERTIES PREFIX "" OUTPUT_NAME EmbeddedBrowserWebView
  RUNTIME_OUTPUT_DIRECTORY ${webview2_double_folder}/EBWebView/x64)
add_executable(webview2_window_tests windows/webview2_window_test.cpp)
target_link_libraries(webview2_window_tests PRIVATE frostmarch_webview2_shell frostmarch_page_assets
  GTest::gtest GTest::gtest_main)
target_include_directories(webview2_window_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/windows)
target_compile_definitions(webview2_window_tests PRIVATE FROSTMARCH_WEBVIEW2_DOUBLE="Z:$<TARGET_FILE:webview2_double>")
add_dependencies(webview2_window_tests webview2_double)
add_test(NAME webview2_window_tests COMMAND webview2_window_tests --gtest_brief=1)
set_tests_properties(webview2_window_tests PROPERTIES LABELS windows ENVIRONMENT "${FROSTMARCH_WINE_ENVIRONMENT}"
  FIXTURES_REQUIRED wine_prefix)
