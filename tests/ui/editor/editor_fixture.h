// Fixture for the tag editor's tests: drive D: and drive E: on temporary
// folders (C: stays "/", so the temporary directory has a drive), a real
// MP3 file made by lame, real message boxes answered from the script, and
// the tag editor run modally with actions queued as a user would act.
#pragma once

#include "core/app_state.h"
#include "core/window_message_box.h"
#include "platform/dos/drives.h"
#include "platform/pm/controls.h"
#include "platform/pm/dialog.h"
#include "platform/pm/fields.h"
#include "platform/pm/pmwin.h"
#include "platform/pm/testdesk.h"
#include "platform/pm/testdesk_dialog.h"
#include "resources/mp3dlg.h"
#include "resources/program_resources.h"
#include "tests/platform/pm/pm_fixture.h"
#include "tests/support/mp3_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tests/tags/tag_fixtures.h"
#include "ui/editor/tag_editor_dialog.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class EditorTest : public PmTest {
  protected:
    void SetUp() override {
        PmTest::SetUp();
        ASSERT_TRUE(RegisterProgramResources());
        UseWindowMessageBoxes();
        TestScriptMessageBoxes(true);
        TestClearLogs();
        TestClearDialogActions();
        // A dialog a test leaves open is cancelled: a failing test ends.
        for (ULONG id : {ID_TAG_EDITOR_DIALOG, ID_MOVE_RENAME_DIALOG, ID_BROWSE_DIALOG})
            TestSetDialogFallback(id, [id](HWND dialog) {
                TestPressDialogButton(dialog,
                                      id == ID_BROWSE_DIALOG ? ID_BROWSE_CANCEL : DID_CANCEL);
            });
        savedDrives = QueryDriveMap();
        d = MakeTempDir("d");
        e = MakeTempDir("e");
        SetDriveMap({{'C', "/", "", ""}, {'D', d, "", ""}, {'E', e, "", ""}});
        DosSetDefaultDisk(4);
        ResetAppState();
        tagEditorWorkArea = TagEditorWorkArea{};
        audio = Audio();
        ASSERT_FALSE(audio.empty());
    }
    void TearDown() override {
        TestClearDialogActions();
        TestScriptMessageBoxes(false);
        SetDriveMap(savedDrives);
        PmTest::TearDown();
    }

    // A quarter second of sound encoded by lame, without a tag; made once.
    static std::string Audio() {
        static const std::string bytes = [] {
            std::string mp3 = MakeMp3(MakeTempDir("lame"), "tone", 0.25, {"--resample", "8"});
            return mp3.empty() ? std::string() : ReadHostFile(mp3);
        }();
        return bytes;
    }
    // A song at "<root>/<name>": the audio, then the tag bytes if any.
    std::string Song(const std::string& root, const std::string& name,
                     const std::string& tag = "") {
        std::string host = root + "/" + name;
        EXPECT_TRUE(WriteHostFile(host, audio + tag));
        return host;
    }
    static std::string Os2(const std::string& host) { return PathFromHost(host); }
    static bool Exists(const std::string& host) { return std::filesystem::exists(host); }

    // Runs the editor on the OS/2 path; the actions run in its loop, in order.
    ULONG RunEditor(char (&buffer)[CCHMAXPATH], const std::string& os2Path,
                    const std::vector<std::function<void(HWND)>>& actions) {
        std::strncpy(buffer, os2Path.c_str(), CCHMAXPATH - 1);
        for (const auto& action : actions)
            TestQueueDialogAction(ID_TAG_EDITOR_DIALOG, action);
        return RunTagEditorDialog(HWND_DESKTOP, buffer);
    }

    static std::string Text(HWND dialog, ULONG id) {
        return TestWindowText(WinWindowFromID(dialog, id));
    }
    // Presses the button and lets what it starts run (nested dialogs and
    // message boxes run their own loops meanwhile).
    static void Press(HWND dialog, ULONG id) {
        ASSERT_TRUE(TestPressDialogButton(dialog, id));
        TestPump();
    }
    static void Type(HWND dialog, ULONG id, const std::string& text) {
        HWND field = WinWindowFromID(dialog, id);
        TestPressKey(field, VK_HOME);
        TestPressKey(field, VK_END, KC_SHIFT);
        TestPressKey(field, VK_DELETE);
        ASSERT_TRUE(TestType(field, text));
        TestPump();
    }
    static std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const MessageBoxRecord& box : TestMessageBoxLog())
            texts.push_back(box.text);
        return texts;
    }

    std::string d, e, audio;
    std::vector<DriveMapping> savedDrives;
};
