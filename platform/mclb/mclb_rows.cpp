// Row texts of the multi-column list: fields, normal rows of one field per
// column, and the sorted position of a new row by binary search.
#include "platform/mclb/mclb_internal.h"

#include <algorithm>

namespace {

// Splits row texts into fields and compares them without regard to ASCII case, to find where a new
// row belongs. MclbKeyRows packs the start of one column's field into two integers per row, and
// MclbSortedKeyPosition searches on these, going to the text for ties that the key can't settle.
// The rows must be keyed for the searched column and sorted in the searched direction beforehand.
// Keys and comparisons share one case folding, so their orders agree.
unsigned char Folded(char c) {
    auto u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

} // namespace

std::string_view MclbField(std::string_view row, char sep, std::size_t index) {
    return SharedRowField(row, sep, index);
}

std::string MclbNormalRow(std::string_view row, char sep, std::size_t count) {
    std::string out;
    out.reserve(row.size() + count);
    std::size_t start = 0;
    for (std::size_t k = 0; k < count; ++k) {
        if (k > 0)
            out.push_back(sep);
        // Past the end the fields have run out and the rest stay empty: "a;b" with count 3 gives
        // "a;b;". Fields beyond count are dropped.
        if (start > row.size())
            continue;
        std::size_t end = row.find(sep, start);
        if (end == std::string_view::npos)
            end = row.size();
        out.append(row.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

int MclbCompare(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = Folded(a[i]);
        unsigned char cb = Folded(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int MclbCompareField(std::string_view key, std::string_view row, char sep, std::size_t column) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < column; ++k) {
        std::size_t next = row.find(sep, at);
        if (next == std::string_view::npos)
            return key.empty() ? 0 : 1; // a missing field is empty
        at = next + 1;
    }
    for (std::size_t i = 0;; ++i, ++at) {
        bool fieldEnds = at >= row.size() || row[at] == sep;
        // Key "ab" against field "abc" ends here with -1, since a shorter text sorts before its
        // extension.
        if (i == key.size())
            return fieldEnds ? 0 : -1;
        if (fieldEnds)
            return 1;
        unsigned char ca = Folded(key[i]);
        unsigned char cb = Folded(row[at]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
}

MclbKey MclbSortKey(std::string_view field) {
    auto word = [&](std::size_t from) {
        std::uint64_t value = 0;
        // The first character lands in the top byte, so comparing the integers compares the text;
        // "Ab" gives 0x6162000000000000. The zero padding puts shorter fields first.
        for (std::size_t i = from; i < from + 8; ++i)
            value = value << 8 | (i < field.size() ? Folded(field[i]) : 0u);
        return value;
    };
    return MclbKey{word(0), word(8)};
}

void MclbKeyRow(const SharedListRows& store, SharedListRow& row) {
    if (store.keyField == std::string_view::npos)
        return;
    MclbKey key = MclbSortKey(MclbField(row.text, store.separator, store.keyField));
    row.sortKey[0] = key.high;
    row.sortKey[1] = key.low;
}

void MclbKeyRows(SharedListRows& store, std::size_t column) {
    // Rows already keyed for this column are not visited again, so a row added or changed later
    // has to go through MclbKeyRow.
    if (store.keyField == column)
        return;
    store.keyField = column;
    for (std::size_t i = 0; i < store.rows.size(); ++i)
        MclbKeyRow(store, store.rows[i]);
}

std::size_t MclbSortedKeyPosition(const SharedListRows& store, std::size_t column,
                                  std::string_view field, bool ascending) {
    MclbKey key = MclbSortKey(field);
    std::size_t low = 0, high = store.rows.size();
    while (low < high) {
        std::size_t mid = low + (high - low) / 2;
        const SharedListRow& row = store.rows[mid];
        MclbKey other{row.sortKey[0], row.sortKey[1]};
        int c = key < other ? -1 : (key > other ? 1 : 0);
        if (c == 0 && (key.low & 0xFF) != 0) // both fields go on past the key
            c = MclbCompareField(field, row.text, store.separator, column);
        // Equal rows send the search to the right, so a new row lands behind its equals: b into a,
        // b, b, c gives position 3.
        if (ascending ? c < 0 : c > 0)
            high = mid;
        else
            low = mid + 1;
    }
    return low;
}
