// The executable tarvine: everything happens in RunTarvine.
#include "core/startup.h"

int main(int argc, char** argv) {
    return RunTarvine(argc, argv);
}
