// TellIfEngineIsSilent: one engine transaction, and the box on a thread that
// has its own windowing connection.
#include "player/sound_notice.h"

#include "core/message_box.h"
#include "core/worker_thread.h"
#include "engine/player_command.h"
#include "platform/pm/pmwin.h"

#include <atomic>
#include <memory>
#include <string>

namespace {

// Turns an engine reply that reports silence into a sentence for the user and passes it to a
// thread that owns the text and shows the box, so the asking thread does not wait for the user to
// close it.
constexpr std::string_view kSilentPrefix = "silent: ";
constexpr ULONG kNoticeStack = 32768;

std::atomic<bool> g_asked{false};

// The thread's request is the notice's text.
void NoticeThread(ULONG number) {
    std::unique_ptr<std::string> notice = TakeWorkerRequest<std::string>(number);
    if (!notice)
        return;
    WorkerAnchor anchor;
    ShowMessageBox(HWND_DESKTOP, notice->c_str(), INFORMATION_CAPTION, MessageBoxKind::Information);
}

} // namespace

std::string SilentOutputNotice(const std::string& reply) {
    // A prefix with nothing behind it counts as no notice, so the box does not appear without a
    // reason.
    if (!reply.starts_with(kSilentPrefix) || reply.size() == kSilentPrefix.size())
        return {};
    return "No sound output could be opened: " + reply.substr(kSilentPrefix.size()) +
           ".\nTarvine plays on without sound.";
}

void TellIfEngineIsSilent() {
    // The exchange lets one caller through even if two arrive together. The flag stays set when
    // the query below fails, so that run does not ask again.
    if (g_asked.exchange(true))
        return;
    char reply[ENGINE_REPLY_MAX] = {};
    if (!SendPlayerCommand(CMD_STATUS_OUTPUT, reply, sizeof reply))
        return;
    std::string notice = SilentOutputNotice(reply);
    if (notice.empty())
        return;
    StartWorkerThread(NoticeThread,
                      std::unique_ptr<std::string>(new (std::nothrow) std::string(notice)),
                      kNoticeStack);
}
