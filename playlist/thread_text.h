// Texts handed to a worker thread: the starter parks a copy under a number
// that fits the thread's ULONG parameter, the thread takes it and owns it.
#pragma once

#include "platform/os2def.h"

#include <memory>

// Parks a copy of the text (at most size - 1 characters, in a buffer of size
// bytes); returns its number, 0 when no memory is left.
ULONG ParkThreadText(PCSZ text, std::size_t size);
// Takes the parked text back; null for an unknown number.
std::unique_ptr<char[]> TakeThreadText(ULONG number);
