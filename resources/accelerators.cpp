// Accelerator table 10 of the main frame: F3 closes the program.
#include "platform/pm/pmdef.h"
#include "platform/pm/resources.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"

#include <array>

namespace {

constexpr std::array<ACCEL, 1> kMainAccelerators = {{
    {AF_VIRTUALKEY, VK_F3, static_cast<USHORT>(IDM_EXIT)},
}};

} // namespace

void RegisterAccelerators() {
    PmRegisterAccelTable(ID_MAIN_FRAME, kMainAccelerators.data(), kMainAccelerators.size());
}
