# The test sources by part, for both builds: tests/CMakeLists.txt (Linux) and
# tests/windows/CMakeLists.txt (the Windows build, under Wine) include this file, so that
# a test added to a part runs on both systems. Paths are under tests/; vx_test_sources
# makes them whole.

# The search request and reply, the search loop over scripted networks, the texts.
set(VX_TESTS_SEARCH discovery/search_protocol_test.cpp discovery/device_search_test.cpp
    discovery/strings_test.cpp)
# The history and finding in it.
set(VX_TESTS_HISTORY history/receive_history_test.cpp history/history_find_test.cpp
    history/byte_scan_test.cpp)
# The reader of escape sequences, the lines it draws, the keys.
set(VX_TESTS_VT vt/parser_test.cpp vt/line_test.cpp vt/keys_test.cpp vt/screen_test.cpp)
# The platform's parts that are the same on both systems.
set(VX_TESTS_PLATFORM platform/port_names_test.cpp platform/serial_settings_test.cpp
    platform/file_writer_test.cpp platform/trace_test.cpp)
# The links' parts that open nothing.
set(VX_TESTS_LINK_PARTS link/device_address_test.cpp link/link_messages_test.cpp
    link/com_port_server_test.cpp
    link/receive_handoff_test.cpp)
# The TCP link and the send queue, over sockets.
set(VX_TESTS_TCP_LINK link/tcp_link_test.cpp link/send_queue_test.cpp)
# The main window, and the terminal's parts that need no window (unit tables).
set(VX_TESTS_UI ui/main_window_test.cpp ui/modeless_window_test.cpp
    ui/terminal/receive_view_test.cpp ui/terminal/receive_view_reference_test.cpp
    ui/terminal/send_text_test.cpp ui/terminal/send_history_test.cpp
    ui/terminal/macros_test.cpp ui/terminal/terminal_menus_test.cpp
    ui/terminal/receive_rows_test.cpp ui/terminal/history_finder_test.cpp
    ui/terminal/arrival_budget_test.cpp ui/terminal/device_keys_test.cpp)
# The terminal window, one file for each of its parts, with one fixture
# (ui/terminal/terminal_fixture.h); each file's suite is named for its part.
set(VX_TESTS_TERMINAL_WINDOW ui/terminal/connection_window_test.cpp
    ui/terminal/receive_pane_window_test.cpp ui/terminal/send_box_window_test.cpp
    ui/terminal/macros_window_test.cpp ui/terminal/pacing_window_test.cpp
    ui/terminal/file_send_window_test.cpp ui/terminal/save_and_log_window_test.cpp
    ui/terminal/find_window_test.cpp ui/terminal/several_terminals_window_test.cpp
    ui/terminal/modem_window_test.cpp ui/terminal/screen_window_test.cpp
    ui/terminal/sharing_window_test.cpp ui/terminal/connect_to_window_test.cpp
    ui/terminal/transfers_window_test.cpp)

# Sets `out` to the whole paths of the lists named after it.
function(vx_test_sources out)
    set(files)
    foreach(list ${ARGN})
        list(APPEND files ${${list}})
    endforeach()
    list(TRANSFORM files PREPEND ${PROJECT_SOURCE_DIR}/tests/)
    set(${out} ${files} PARENT_SCOPE)
endfunction()
