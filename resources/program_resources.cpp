// Registers all of the program's resources.
#include "resources/program_resources.h"

#include "resources/control_resources.h"

// Runs the registrations in turn and reports the picture and pointer results together; both
// pointer results are stored first, so failing pictures cannot skip them.
BOOL RegisterProgramResources() {
    RegisterMainMenu();
    RegisterAccelerators();
    RegisterFieldMenus();
    RegisterSearchMenus();
    RegisterSearchSettingsTemplate();
    RegisterEditorDialogs();
    BOOL grabPointers = RegisterGrabPointers();
    BOOL dragPointers = RegisterDragPointers();
    return RegisterPictures() && grabPointers && dragPointers;
}
