// Thread texts: heap copies parked in the layer under a thread's number.
#include "playlist/thread_text.h"

#include "platform/dos/thread.h"

#include <cstring>
#include <new>

// Hands a text from one thread to another as a plain char array: parking releases the copy to the
// layer, and taking wraps the block in a unique_ptr again, so delete[] matches the new[] here.
ULONG ParkThreadText(PCSZ text, std::size_t size) {
    if (size == 0)
        return 0;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size]);
    if (!copy)
        return 0;
    std::size_t length = text ? std::strlen(text) : 0;
    // With size 5, "abcdef" is cut to "abcd", keeping the last byte for the terminator.
    if (length > size - 1)
        length = size - 1;
    if (length)
        std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    return ParkThreadBlock(copy.release());
}

std::unique_ptr<char[]> TakeThreadText(ULONG number) {
    return std::unique_ptr<char[]>(static_cast<char*>(TakeThreadBlock(number)));
}
