// The program's folder as Tarvine sees it. Tarvine keeps its settings, its
// last list and its rip folder beside itself; installed in a folder the user
// cannot write (under /usr), it is given a per-user program folder instead,
// $XDG_DATA_HOME/tarvine, that holds links to the program and its engine, a
// copy of the example list and songs, and a first profile that names the
// engine there.
#pragma once

#include <string>
#include <string_view>

// The program path to hand to Tarvine for the path it was started with (a
// Linux path or an OS/2 path): that path itself when its folder can be
// written, else "<per-user folder>/tarvine", the folder made and stocked on
// the way. The path as given when the per-user folder cannot be made.
std::string ProgramPathForUser(std::string_view programPath);

// The Linux path of the running executable; empty when the system cannot
// tell.
std::string OwnExecutablePath();

// The per-user program folder: UserDataHome()/tarvine; empty without a home.
std::string UserProgramFolder();
