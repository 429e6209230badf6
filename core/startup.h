// The program's entry: start-up in its fixed order, the message loop, and
// the shutdown (closing, saving, clean-up).
#pragma once

// argv[1] is the program's own path, argv[2] an MP3 file to play once the
// first list is read; further arguments are ignored. Returns 0 in every
// case, also for a second instance that only warned the user.
int RunTarvine(int argc, char** argv);
