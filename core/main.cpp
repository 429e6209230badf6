// The executable tarvine: everything happens in RunTarvine. Its own path,
// the first argument, is the program's folder as the platform gives it: a
// per-user folder when the program is installed where the user cannot write.
#include "core/startup.h"
#include "platform/shell/program_folder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    std::string programPath;
    if (argc > 1) {
        programPath = ProgramPathForUser(argv[1]);
        arguments[1] = programPath.data();
    }
    int rc = RunTarvine(argc, arguments.data());
    // A song being started, a search or a list reading may still run on
    // threads of their own; end the process without tearing down the state
    // they use. Everything the program keeps is on disk by now.
    std::fflush(nullptr);
    std::_Exit(rc);
}
