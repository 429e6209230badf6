// The test desktop's side of the layer's test hooks: the logs of what the
// layer reports (message boxes with their answers, alarms, pointers, file
// dialogs, menu commands) and the scripts that answer message boxes and act
// in dialogs. Every test call that needs the hooks is defined here, so that
// linking any of them installs the table.
#include "platform/dos/clock.h"
#include "platform/pm/test_hooks.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "platform/pm/testdesk_gfx.h"
#include "platform/pm/testdesk_menu.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Keeps the logs and scripts behind the test calls, fed by a table of hook functions that the
// layer calls. Hooks append records or take the next scripted answer; the Test calls fill the
// scripts and hand out copies of the logs. Both sides share the state below under one lock that is
// not recursive, so nothing may call back into these functions while holding it. Records of boxes
// and file dialogs are completed later through the index given out when they opened.
constexpr std::size_t kPointerLogLimit = 4096;

std::mutex g_lock; // guards everything below
std::vector<MessageBoxRecord> g_boxes;
std::deque<ULONG> g_answers;
bool g_scripted = false;
std::vector<AlarmRecord> g_alarms;
std::deque<PointerRecord> g_pointers;
std::vector<FileDialogRecord> g_fileDialogs;
std::vector<MenuCommandRecord> g_menuCommands;

// A dialogId of 0 matches whichever dialog settles next.
struct ScriptedAction {
    ULONG dialogId;
    std::function<void(HWND)> action;
};
std::deque<ScriptedAction> g_script;
std::map<ULONG, std::function<void(HWND)>> g_fallbacks;

void MenuCommandPosted(HWND owner, ULONG msg, USHORT id, bool pointer) {
    std::lock_guard guard(g_lock);
    g_menuCommands.push_back({owner, msg, id, pointer});
}

// Logs the box with answer 0 and returns its index, which MessageBoxAnswered uses to fill the
// answer in. A queued answer is used even when scripting is off; the default button is pressed
// only with scripting on and the queue empty. A press of 0 means the script has no answer.
ULONG MessageBoxOpened(PCSZ caption, PCSZ text, ULONG style, ULONG id, ULONG defaultButton,
                       ULONG* press) {
    std::lock_guard guard(g_lock);
    g_boxes.push_back(MessageBoxRecord{caption, text, style, id, 0});
    *press = 0;
    if (!g_answers.empty()) {
        *press = g_answers.front();
        g_answers.pop_front();
    } else if (g_scripted) {
        *press = defaultButton;
    }
    return static_cast<ULONG>(g_boxes.size() - 1);
}

void MessageBoxAnswered(ULONG box, ULONG answer) {
    std::lock_guard guard(g_lock);
    // The log may have been cleared while the box was open: with box 0 open and the log empty, 0 <
    // 0 fails and the answer is dropped.
    if (box < g_boxes.size())
        g_boxes[box].answer = answer;
}

void AlarmSounded(ULONG style) {
    std::lock_guard guard(g_lock);
    g_alarms.push_back(AlarmRecord{style, ClockNowMs()});
}

void PointerShown(HPOINTER pointer, ULONG resourceId, LONG systemPointer) {
    std::lock_guard guard(g_lock);
    g_pointers.push_back(PointerRecord{pointer, resourceId, systemPointer, ClockNowMs()});
    // Record 4097 pushes out the oldest, so the log holds the latest 4096.
    if (g_pointers.size() > kPointerLogLimit)
        g_pointers.pop_front();
}

ULONG FileDialogOpened(PCSZ title, PCSZ okButton, PCSZ initialFile, ULONG flags) {
    std::lock_guard guard(g_lock);
    g_fileDialogs.push_back(FileDialogRecord{title, okButton, initialFile, flags, 0, ""});
    return static_cast<ULONG>(g_fileDialogs.size() - 1);
}

void FileDialogEnded(ULONG dialog, LONG result, PCSZ fullFile) {
    std::lock_guard guard(g_lock);
    // As with message boxes, an index beyond a cleared log is ignored.
    if (dialog < g_fileDialogs.size()) {
        g_fileDialogs[dialog].result = result;
        g_fileDialogs[dialog].fullFile = fullFile;
    }
}

// Takes the first queued action that fits this dialog, leaving the others in order: with actions
// queued for 7 and 0, a dialog with id 5 runs the second and the one for 7 stays. Returns false
// when there is nothing to run.
bool DialogSettled(HWND dialog, ULONG id, bool* fellBack) {
    std::function<void(HWND)> action;
    {
        std::lock_guard guard(g_lock);
        auto it = std::find_if(g_script.begin(), g_script.end(), [id](const ScriptedAction& a) {
            return a.dialogId == 0 || a.dialogId == id;
        });
        if (it != g_script.end()) {
            // Moved out first, because erasing destroys the queue's entry.
            action = std::move(it->action);
            g_script.erase(it);
        } else if (!*fellBack) {
            // Fallbacks are looked up by exact id; 0 is no wildcard here.
            auto fallback = g_fallbacks.find(id);
            if (fallback == g_fallbacks.end())
                return false;
            // Copied, not moved, so the fallback stays for later dialogs.
            action = fallback->second;
            *fellBack = true;
        } else {
            return false;
        }
    }
    // Runs with the lock released, since an action may queue more actions or read a log, and
    // locking again on this thread would deadlock.
    action(dialog);
    return true;
}

// Installed before main runs, in every program that links a call of this file.
const PmTestHooks g_hooks{MenuCommandPosted, MessageBoxOpened, MessageBoxAnswered, AlarmSounded,
                          PointerShown,      FileDialogOpened, FileDialogEnded,    DialogSettled};
// The table is passed by address, so it must have static lifetime; being defined above, it is
// initialised before this line runs.
[[maybe_unused]] const bool g_hooksSet = (PmSetTestHooks(&g_hooks), true);

} // namespace

std::vector<MessageBoxRecord> TestMessageBoxLog() {
    std::lock_guard guard(g_lock);
    return g_boxes;
}

void TestQueueMessageBoxAnswer(ULONG answer) {
    std::lock_guard guard(g_lock);
    g_answers.push_back(answer);
}

void TestScriptMessageBoxes(bool scripted) {
    std::lock_guard guard(g_lock);
    g_scripted = scripted;
    if (!scripted)
        g_answers.clear();
}

std::vector<AlarmRecord> TestAlarmLog() {
    std::lock_guard guard(g_lock);
    return g_alarms;
}

std::vector<PointerRecord> TestPointerLog() {
    std::lock_guard guard(g_lock);
    return std::vector<PointerRecord>(g_pointers.begin(), g_pointers.end());
}

void TestClearPointerLog() {
    std::lock_guard guard(g_lock);
    g_pointers.clear();
}

// File dialog and menu command logs have their own clear calls, and queued answers and actions
// stay.
void TestClearLogs() {
    std::lock_guard guard(g_lock);
    g_alarms.clear();
    g_boxes.clear();
    g_pointers.clear();
}

std::vector<FileDialogRecord> TestFileDialogLog() {
    std::lock_guard guard(g_lock);
    return g_fileDialogs;
}

void TestClearFileDialogLog() {
    std::lock_guard guard(g_lock);
    g_fileDialogs.clear();
}

std::vector<MenuCommandRecord> TestMenuCommandLog() {
    std::lock_guard guard(g_lock);
    return g_menuCommands;
}

void TestClearMenuCommandLog() {
    std::lock_guard guard(g_lock);
    g_menuCommands.clear();
}

void TestQueueDialogAction(ULONG dialogId, std::function<void(HWND dialog)> action) {
    std::lock_guard guard(g_lock);
    g_script.push_back(ScriptedAction{dialogId, std::move(action)});
}

void TestClearDialogActions() {
    std::lock_guard guard(g_lock);
    g_script.clear();
    g_fallbacks.clear();
}

void TestSetDialogFallback(ULONG dialogId, std::function<void(HWND dialog)> action) {
    std::lock_guard guard(g_lock);
    // An empty std::function tests false and removes the entry; otherwise a new action replaces
    // the old one for that id.
    if (action)
        g_fallbacks[dialogId] = std::move(action);
    else
        g_fallbacks.erase(dialogId);
}
