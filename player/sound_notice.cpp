// TellIfEngineIsSilent: one engine transaction, and the box on a thread that
// has its own windowing connection.
#include "player/sound_notice.h"

#include "core/message_box.h"
#include "engine/player_command.h"
#include "platform/dos/thread.h"
#include "platform/pm/pmwin.h"

#include <atomic>

namespace {

constexpr std::string_view kSilentPrefix = "silent: ";
constexpr ULONG kNoticeStack = 32768;

std::atomic<bool> g_asked{false};
std::string g_notice; // written before the box's thread starts, read by it alone

void NoticeThread(ULONG) {
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    ShowMessageBox(HWND_DESKTOP, g_notice.c_str(), "Tarvine - Information",
                   MessageBoxKind::Information);
    if (hmq)
        WinDestroyMsgQueue(hmq);
    if (hab)
        WinTerminate(hab);
}

} // namespace

std::string SilentOutputNotice(const std::string& reply) {
    if (!reply.starts_with(kSilentPrefix) || reply.size() == kSilentPrefix.size())
        return {};
    return "No sound output could be opened: " + reply.substr(kSilentPrefix.size()) +
           ".\nTarvine plays on without sound.";
}

void TellIfEngineIsSilent() {
    if (g_asked.exchange(true))
        return;
    char reply[ENGINE_REPLY_MAX] = {};
    if (!SendPlayerCommand(CMD_STATUS_OUTPUT, reply, sizeof reply))
        return;
    g_notice = SilentOutputNotice(reply);
    if (g_notice.empty())
        return;
    TID tid = 0;
    DosCreateThread(&tid, NoticeThread, 0, CREATE_READY, kNoticeStack);
}
