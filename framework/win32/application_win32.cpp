#include <windows.h>
#include <commctrl.h>

#include "framework/application.h"
#include "framework/toolkit.h"

namespace framework {

struct UiApplication::Toolkit {};

UiApplication::UiApplication(int&, char**, const std::string& name) {
    setProgramName(name);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&controls);
}

UiApplication::~UiApplication() = default;

}  // namespace framework
