// The executable tarvine: everything happens in RunTarvine. Its own path,
// the first argument, is the program's folder as the platform gives it: a
// per-user folder when the program is installed where the user cannot write.
// Started with no argument at all, it takes the executable's own path, so its
// settings and lists stay beside it whatever the current folder becomes.
#include "core/startup.h"
#include "platform/shell/program_folder.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string programPath;
    if (argc > 1) {
        programPath = ProgramPathForUser(argv[1]);
        arguments[1] = programPath.data();
    } else if (std::string own = OwnExecutablePath(); !own.empty()) {
        programPath = ProgramPathForUser(own);
        arguments.resize(1);
        arguments.push_back(programPath.data());
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    int rc = RunTarvine(count, arguments.data());
    // A song being started, a search or a list reading may still run on
    // threads of their own; end the process without tearing down the state
    // they use. Everything the program keeps is on disk by now.
    std::fflush(nullptr);
    std::_Exit(rc);
}
