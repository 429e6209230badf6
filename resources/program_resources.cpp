// Registers all of the program's resources.
#include "resources/program_resources.h"

BOOL RegisterProgramResources() {
    RegisterMainMenu();
    RegisterAccelerators();
    return RegisterPictures();
}
