// Rows that several list boxes show side by side, each one field of every
// row, as the columns of a multi-column list do: a row is stored, inserted
// and erased once for all of them, and each list only moves its selection
// and redraws what the change moved.
#pragma once

#include "platform/os2def.h"
#include "platform/pm/chunked_vector.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SharedListRow {
    std::string text;           // the fields joined with the separator
    ULONG handle{0};            // the item handle of the list showing field 0
    std::uint64_t selected{0};  // bit k: selected in the list showing field k
    std::uint64_t sortKey[2]{}; // kept by the rows' holder: see keyField
};

struct ControlData;

struct SharedListRows {
    ChunkedVector<SharedListRow> rows;
    char separator{'\t'};
    // The field whose leading bytes every row's sortKey holds, or npos; the
    // holder of the rows keeps them, the list boxes never read them.
    std::size_t keyField{std::string_view::npos};
    // The list boxes made to show a field of these rows (ListBoxShareRows),
    // reached without a window lookup when the rows change.
    std::vector<std::weak_ptr<ControlData>> lists;
};

// Field `index` of a row's text; a missing field is empty.
std::string_view SharedRowField(std::string_view text, char separator, std::size_t index);

// The list box shows field `field` (below 64) of `rows` from now on; its own
// items are dropped. Messages that change its items itself (insert, delete,
// set a text or a handle of another field) give it its own copy first, so
// it stops following the rows. FALSE for a window that is not a list box.
BOOL ListBoxShareRows(HWND list, std::shared_ptr<SharedListRows> rows, std::size_t field);
// The holder of the rows changed them: the list moves its selection and top
// and redraws what moved. Lists that no longer follow the rows ignore it.
void ListBoxSharedRowDeleted(HWND list, LONG index);
void ListBoxSharedRowChanged(HWND list, LONG index);
// The same for a row inserted at `index`, told at once to every list box
// that still follows the rows.
void SharedRowInserted(SharedListRows& rows, LONG index);

// While it lives, the list box reads the index in mp1 of every message as a
// whole LONG, never as a LIT_ value, so rows 65,532 to 65,535 can be named.
class ScopedWholeIndexes {
  public:
    explicit ScopedWholeIndexes(HWND list);
    ~ScopedWholeIndexes();
    ScopedWholeIndexes(const ScopedWholeIndexes&) = delete;
    ScopedWholeIndexes& operator=(const ScopedWholeIndexes&) = delete;

  private:
    HWND list_;
    bool was_{false};
};
