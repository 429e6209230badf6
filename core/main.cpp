// The executable tarvine: everything happens in RunTarvine.
#include "core/startup.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    int rc = RunTarvine(argc, argv);
    // A song being started, a search or a list reading may still run on
    // threads of their own; end the process without tearing down the state
    // they use. Everything the program keeps is on disk by now.
    std::fflush(nullptr);
    std::_Exit(rc);
}
