/*
 * Prepares the process for dialogs: it records the program's name, starts the calls onto the
 * user-interface thread and registers the standard and list-view control classes.
 */
#include <windows.h>
#include <commctrl.h>

#include "framework/application.h"
#include "framework/toolkit.h"
#include "framework/ui_thread.h"

namespace framework {

struct UiApplication::Toolkit {};

UiApplication::UiApplication(int&, char**, const std::string& name) {
    setProgramName(name);
    startUiThreadCalls();  // this is the user-interface thread
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
}

UiApplication::~UiApplication() = default;

}  // namespace framework
