// SendPlayerCommand: one DosCallNPipe transaction with the engine.
#include "engine/player_command.h"

#include "platform/dos/pipe.h"

#include <cstring>

BOOL SendPlayerCommand(PCSZ command, PSZ reply, ULONG capacity, PULONG storedBytes) {
    if (!command)
        return 0;
    char received[ENGINE_REPLY_MAX];
    ULONG bytesRead = 0;
    APIRET rc = DosCallNPipe(ENGINE_PIPE_NAME, const_cast<char*>(command),
                             static_cast<ULONG>(std::strlen(command)), received, sizeof received,
                             &bytesRead, ENGINE_PIPE_WAIT_MS);
    // A reply longer than the buffer arrives cut, which still is a reply.
    if (rc != NO_ERROR && rc != ERROR_MORE_DATA)
        return 0;
    if (bytesRead > sizeof received)
        bytesRead = sizeof received;
    if (reply && capacity > 0) {
        ULONG stored = bytesRead < capacity - 1 ? bytesRead : capacity - 1;
        std::memcpy(reply, received, stored);
        reply[stored] = '\0';
        if (storedBytes)
            *storedBytes = stored;
    } else if (storedBytes) {
        *storedBytes = 0;
    }
    return 1;
}
