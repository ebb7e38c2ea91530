// vxnl48-cli: the options without a window, as a console program.
#include "command_line.h"

int main(int argc, char** argv) { return app::runCommandLine(argc, argv); }
