// The kit's record of one list window, shared by the list window, its title
// area and its separators, and the row text helpers.
#pragma once

#include "platform/mclb/mclb.h"
#include "platform/pm/chunked_vector.h"
#include "platform/pm/shared_rows.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct MclbColumn {
    HWND list{0};
    HWND sep{0}; // the separator at this column's right edge
    PFNWP listProc{nullptr};
    ULONG weight{1};
    LONG x{0};
    LONG cx{0};
    bool shown{false};
    std::string title;
};

struct Mclb {
    HWND hwnd{0};
    HWND title{0};
    std::vector<MclbColumn> columns;
    // Each row's fields joined with the separator, one field per column,
    // held once for the list window and every column list: the sort keys,
    // LM_QUERYITEMTEXT and what each column shows come from here.
    std::shared_ptr<SharedListRows> store;
    char separator{'\t'};
    std::size_t RowCount() const { return store ? store->rows.size() : 0; }
    const std::string& RowText(std::size_t i) const { return store->rows[i].text; }
    LONG titleHeight{0};
    LONG top{0};
    bool syncing{false};        // the kit is setting the columns itself
    bool selectionNoted{false}; // a column reported LN_SELECT meanwhile
    // A separator drag: the column left of the separator, the pointer's x
    // in the list window at the press, the two widths then.
    LONG trackColumn{-1};
    LONG trackRight{-1};
    LONG trackStartX{0};
    LONG trackLeftCx{0};
    LONG trackRightCx{0};
};

// The list window's record, nullptr for any other window.
Mclb* MclbOf(HWND hwnd);
// The record of the list window that holds a part (title, separator, list).
Mclb* MclbOfPart(HWND part);

// Places the title area, the column lists and the separators from the
// weights and the window's size.
void MclbLayout(Mclb& m);

// Separator drags: started by a press on a separator, followed by every
// pointer movement over the kit's windows, ended by the release. Points in
// the coordinates of `from`.
void MclbBeginTrack(Mclb& m, LONG column, HWND from, POINTL point);
void MclbTrack(Mclb& m, HWND from, POINTL point);
void MclbEndTrack(Mclb& m);

MRESULT EXPENTRY MclbTitleProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY MclbSepProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Row texts. Field `index` of a row (fields separated by `sep`; a missing
// field is empty).
std::string_view MclbField(std::string_view row, char sep, std::size_t index);
// The row with exactly `count` fields, missing ones empty, extra ones cut.
std::string MclbNormalRow(std::string_view row, char sep, std::size_t count);
// Where a row whose field `column` is `key` goes among `rows`: behind the
// rows of an equal key, by binary search in ascending or descending order.
// Text order of the sorted insertion: bytes with ASCII letters folded.
int MclbCompare(std::string_view a, std::string_view b);
// MclbCompare(key, MclbField(row, sep, column)), read in place in one pass.
int MclbCompareField(std::string_view key, std::string_view row, char sep, std::size_t column);

inline std::string_view MclbRowText(const std::string& row) {
    return row;
}
inline std::string_view MclbRowText(const SharedListRow& row) {
    return row.text;
}

// The first sixteen bytes of a field, folded as MclbCompare does, in the
// order of the text (0 past its end), in two words: keys that differ order
// their fields, equal keys whose last byte is 0 are equal fields.
struct MclbKey {
    std::uint64_t high{0}, low{0};
    auto operator<=>(const MclbKey&) const = default;
};
MclbKey MclbSortKey(std::string_view field);
// Every row's sortKey made for `column`, unless it is that column's already.
void MclbKeyRows(SharedListRows& store, std::size_t column);
// A row's sortKey for the column the store keeps, where it keeps one.
void MclbKeyRow(const SharedListRows& store, SharedListRow& row);
// MclbSortedPosition over rows keyed for `column` (MclbKeyRows): the keys
// decide where they can, the texts where they cannot.
std::size_t MclbSortedKeyPosition(const SharedListRows& store, std::size_t column,
                                  std::string_view field, bool ascending);

template <typename Row>
std::size_t MclbSortedPosition(const ChunkedVector<Row>& rows, char sep, std::size_t column,
                               std::string_view key, bool ascending) {
    std::size_t low = 0, high = rows.size();
    while (low < high) {
        std::size_t mid = low + (high - low) / 2;
        int c = MclbCompareField(key, MclbRowText(rows[mid]), sep, column);
        if (ascending ? c < 0 : c > 0)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}
