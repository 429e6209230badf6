// The parking table of thread texts, guarded by one lock.
#include "playlist/thread_text.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace {

std::mutex g_lock;
std::map<ULONG, std::unique_ptr<char[]>> g_parked;
ULONG g_next = 0;

} // namespace

ULONG ParkThreadText(PCSZ text, std::size_t size) {
    if (size == 0)
        return 0;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[size]);
    if (!copy)
        return 0;
    std::size_t length = text ? std::strlen(text) : 0;
    if (length > size - 1)
        length = size - 1;
    if (length)
        std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    std::lock_guard<std::mutex> guard(g_lock);
    do
        ++g_next;
    while (g_next == 0 || g_parked.count(g_next));
    g_parked.emplace(g_next, std::move(copy));
    return g_next;
}

std::unique_ptr<char[]> TakeThreadText(ULONG number) {
    std::lock_guard<std::mutex> guard(g_lock);
    auto found = g_parked.find(number);
    if (found == g_parked.end())
        return nullptr;
    std::unique_ptr<char[]> text = std::move(found->second);
    g_parked.erase(found);
    return text;
}
