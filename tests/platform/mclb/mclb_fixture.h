// Fixture for the multi-column list tests: an owner window that records its
// WM_CONTROL notifications, and a shown MCLB of the search list's kind.
#pragma once

#include "platform/mclb/mclb.h"
#include "platform/pm/testdesk.h"
#include "tests/platform/pm/pm_fixture.h"

#include <string>
#include <utility>
#include <vector>

// Gives the list tests a visible owner window, an MCLB inside it, and short helpers that turn
// window messages into plain values. A test builds its list with MakeMclb, fills it with rows
// joined by Row, and reads it back by query messages. The same queries serve the whole MCLB and a
// single column's list, so both can be compared. Notifications sent to the owner gather in one
// static vector, which SetUp empties for each test.
inline constexpr ULONG kMclbId = 1819;
inline constexpr char kSep = '\x02';

class MclbTest : public PmTest {
  protected:
    static std::vector<std::pair<USHORT, USHORT>>& Controls() {
        // Static because OwnerProc is a plain callback without a fixture object to reach.
        static std::vector<std::pair<USHORT, USHORT>> controls; // (id, code)
        return controls;
    }
    static MRESULT EXPENTRY OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
        if (msg == WM_CONTROL) {
            // The low half of mp1 is the id of the control that sent the message, the high half
            // its notification code.
            Controls().emplace_back(SHORT1FROMMP(mp1), SHORT2FROMMP(mp1));
            return nullptr;
        }
        return WinDefWindowProc(hwnd, msg, mp1, mp2);
    }
    void SetUp() override {
        // The base comes first, as the calls below need its hab; TearDown goes the other way
        // round.
        PmTest::SetUp();
        Controls().clear();
        ASSERT_TRUE(MclbRegisterClasses(hab));
        ASSERT_TRUE(WinRegisterClass(hab, "MclbOwner", OwnerProc, 0, 0));
        owner = WinCreateWindow(HWND_DESKTOP, "MclbOwner", "", WS_VISIBLE, 0, 0, 640, 400, 0,
                                HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(owner, NULLHANDLE);
    }
    void TearDown() override {
        // Takes the MCLB with it, since that is a child of this window.
        WinDestroyWindow(owner);
        PmTest::TearDown();
    }
    // A list of `columns` columns "C1".."Cn" separated by kSep.
    HWND MakeMclb(ULONG columns, const ULONG* weights, LONG cx = 600, LONG cy = 300,
                  ULONG style = LS_MULTIPLESEL) {
        // Three columns give "C1", "C2" and "C3" with a kSep between each two and none at the end.
        std::string titles;
        for (ULONG c = 1; c <= columns; ++c)
            titles += (c > 1 ? std::string(1, kSep) : "") + "C" + std::to_string(c);
        MCLBINFO info;
        info.ulColumns = columns;
        info.pszTitles = titles.c_str();
        info.pulInitSizes = weights;
        info.clrTitleBack = 0xFFFF00;
        info.clrTitleText = 0x000000;
        info.clrListBack = 0x000000;
        info.clrListText = 0x00FF00;
        info.chSeparator = kSep;
        // The owner is both parent and owner window, so the list's WM_CONTROL messages reach
        // OwnerProc. info and titles are locals and valid only until this call returns.
        return WinCreateWindow(owner, MCLB_CLASS, nullptr, WS_VISIBLE | WS_TABSTOP | style, 0, 0,
                               cx, cy, owner, HWND_TOP, kMclbId, &info, nullptr);
    }
    static LONG Insert(HWND mclb, MPARAM mp1, const std::string& row) {
        return static_cast<LONG>(
            LONGFROMMR(WinSendMsg(mclb, LM_INSERTITEM, mp1, MPFROMP(row.c_str()))));
    }
    static LONG InsertSorted(HWND mclb, USHORT column, bool ascending, const std::string& row) {
        // The sort order takes the place of an index in the low half of mp1, and the column to
        // sort by goes in the high half.
        USHORT how = static_cast<USHORT>(ascending ? LIT_SORTASCENDING : LIT_SORTDESCENDING);
        return Insert(mclb, MPFROM2SHORT(how, column), row);
    }
    static LONG Count(HWND hwnd) {
        return static_cast<LONG>(LONGFROMMR(WinSendMsg(hwnd, LM_QUERYITEMCOUNT, nullptr, nullptr)));
    }
    static std::string Text(HWND hwnd, LONG index, USHORT size = 512) {
        std::string buffer(size, '\0');
        LONG n = static_cast<LONG>(
            LONGFROMMR(WinSendMsg(hwnd, LM_QUERYITEMTEXT,
                                  MPFROM2SHORT(static_cast<USHORT>(index), size), buffer.data())));
        // The buffer is cut to the length returned, which leaves out the NUL; a negative result
        // becomes an empty text.
        buffer.resize(static_cast<std::size_t>(std::max<LONG>(n, 0)));
        return buffer;
    }
    // The texts of one list (a column or the whole MCLB), in order.
    static std::vector<std::string> Texts(HWND hwnd) {
        std::vector<std::string> out;
        for (LONG i = 0, n = Count(hwnd); i < n; ++i)
            out.push_back(Text(hwnd, i));
        return out;
    }
    static std::vector<LONG> Selected(HWND hwnd) {
        std::vector<LONG> out;
        // Each query starts behind the item found last. With rows 1 and 3 selected the answers are
        // 1, 3 and then a negative value, which ends the loop.
        LONG at = LIT_FIRST;
        for (;;) {
            at = static_cast<LONG>(LONGFROMMR(
                WinSendMsg(hwnd, LM_QUERYSELECTION, MPFROMLONG(static_cast<ULONG>(at)), nullptr)));
            if (at < 0)
                return out;
            out.push_back(at);
        }
    }
    static LONG Top(HWND hwnd) {
        return static_cast<LONG>(LONGFROMMR(WinSendMsg(hwnd, LM_QUERYTOPINDEX, nullptr, nullptr)));
    }
    static std::vector<ULONG> Widths(HWND mclb, ULONG columns) {
        // The message carries only the pointer and no size, so columns must be the list's real
        // number of columns.
        std::vector<ULONG> out(columns);
        WinSendMsg(mclb, MCLB_QUERYCOLSIZES, out.data(), nullptr);
        return out;
    }
    static std::string Row(std::initializer_list<const char*> fields) {
        std::string out;
        // A flag and not out.empty(), because the first field may be empty: {"", "b"} must still
        // give the separator before "b".
        bool first = true;
        for (const char* f : fields) {
            if (!first)
                out += kSep;
            out += f;
            first = false;
        }
        return out;
    }
    // A column is a child window of the MCLB and its window id is n.
    HWND Column(HWND mclb, ULONG n) { return WinWindowFromID(mclb, n); }

    HWND owner{NULLHANDLE};
};
