// The toolkit's side of a program with windows: made first in main(), on the thread that
// becomes the user-interface thread, and kept until the last window has ended.
#pragma once

#include <memory>
#include <string>

namespace framework {

class UiApplication {
  public:
    // `name` is the program's name, the caption of its message boxes.
    UiApplication(int& argc, char** argv, const std::string& name);
    ~UiApplication();
    UiApplication(const UiApplication&) = delete;
    UiApplication& operator=(const UiApplication&) = delete;

  private:
    struct Toolkit;
    std::unique_ptr<Toolkit> toolkit_;
};

// The program's name given to UiApplication.
const std::string& programName();

}  // namespace framework
