// Named pipes "\PIPE\NAME" as SOCK_SEQPACKET Unix sockets (message boundaries
// kept) in the "pipe" folder of the runtime directory (runtime_dir.h):
//   $XDG_RUNTIME_DIR/tarvine/pipe/NAME, or /tmp/tarvine-<uid>/pipe/NAME
// when XDG_RUNTIME_DIR is not set. The directories are created with mode
// 0700 and refused when another user owns them, so no other user can reach
// a pipe. NAME keeps its spelling.
#pragma once

#include "platform/os2def.h"

#include <string>
#include <string_view>

// The socket path for an OS/2 pipe name; empty when the name is not of the
// form "\PIPE\NAME" or the runtime directory cannot be made safe.
std::string PipeSocketPath(std::string_view pipeName);

// Why the runtime directory cannot hold pipes (it or its "pipe" folder is a
// symbolic link, not a folder, another user's, or cannot be made), as a
// sentence for a message naming the folder; empty when it can.
std::string PipeDirectoryProblem();

// One transaction: connect (waiting while the server is busy), send one
// message, receive one message (cut to outSize bytes), close. The whole
// transaction is bounded by timeoutMs on the layer's clock.
// timeoutMs 0 means 50 ms, 0xFFFFFFFF no limit.
// Returns NO_ERROR, ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND (no server),
// ERROR_INTERRUPT (timed out while busy), ERROR_BROKEN_PIPE (closed without
// a reply; an empty reply reads the same), ERROR_MORE_DATA (reply cut:
// *bytesRead is outSize).
APIRET DosCallNPipe(PCSZ pipeName, PVOID in, ULONG inSize, PVOID out, ULONG outSize,
                    PULONG bytesRead, ULONG timeoutMs);

// Waits until a server has the pipe open (a connection to it is accepted;
// it is closed again without a message) or timeoutMs of the layer's clock
// pass: NO_ERROR, or ERROR_INTERRUPT after the timeout, ERROR_PATH_NOT_FOUND
// for a name that is no pipe name.
APIRET DosWaitNPipe(PCSZ pipeName, ULONG timeoutMs);

// Server side: one pipe instance, one transaction at a time.
inline constexpr ULONG NP_ACCESS_DUPLEX = 0x0002;
inline constexpr ULONG NP_TYPE_MESSAGE = 0x0400;
inline constexpr ULONG NP_READMODE_MESSAGE = 0x0100;

// Creates the pipe. A socket left by a server that is gone is replaced;
// ERROR_PIPE_BUSY when a live server already serves the name. timeoutMs
// bounds DosRead's wait for a client's message (0 = no limit).
APIRET DosCreateNPipe(PCSZ pipeName, PHPIPE pipe, ULONG openMode, ULONG pipeMode,
                      ULONG outBufferSize, ULONG inBufferSize, ULONG timeoutMs);
// Waits for a client. ERROR_INTERRUPT when DosClose from another thread ends
// the wait, or the timeout (clock ms, 0xFFFFFFFF = none) passes.
APIRET DosConnectNPipe(HPIPE pipe, ULONG timeoutMs = 0xFFFFFFFFu);
// Reads the client's message: ERROR_MORE_DATA when it was cut to size,
// ERROR_BROKEN_PIPE when the client closed without one, ERROR_TIMEOUT after
// the pipe's timeout, ERROR_INTERRUPT when DosClose ends the wait. DosWrite
// sends the reply as one message.
APIRET DosRead(HPIPE pipe, PVOID buffer, ULONG size, PULONG bytesRead);
APIRET DosWrite(HPIPE pipe, const void* buffer, ULONG size, PULONG bytesWritten);
// Ends the current transaction's connection.
APIRET DosDisConnectNPipe(HPIPE pipe);
// Closes the pipe and removes its socket; wakes a waiting DosConnectNPipe.
APIRET DosClose(HPIPE pipe);
