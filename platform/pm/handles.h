// Handle tables of the layer: a handle packs a table tag, a generation count
// and a slot index, so a handle kept after its object is gone never finds a
// newer object in the same slot. Not synchronised; callers hold their lock.
#pragma once

#include "platform/os2def.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// Table tags (the top four bits of a handle).
inline constexpr ULONG HANDLE_TAG_HAB = 1;
inline constexpr ULONG HANDLE_TAG_HMQ = 2;
inline constexpr ULONG HANDLE_TAG_HWND = 3;
inline constexpr ULONG HANDLE_TAG_HPS = 4;
inline constexpr ULONG HANDLE_TAG_HPOINTER = 5;
inline constexpr ULONG HANDLE_TAG_HBITMAP = 6;
inline constexpr ULONG HANDLE_TAG_HENUM = 8;
inline constexpr ULONG HANDLE_TAG_HSWITCH = 9;

template <typename T> class HandleTable {
  public:
    explicit HandleTable(ULONG tag) : tag_(tag) {}

    // Returns the new handle, 0 when every slot is taken.
    ULONG Add(std::unique_ptr<T> item) {
        std::uint32_t index = 0;
        // Freed slots wait in line so a slot comes back as late as possible.
        if (free_.size() > kReuseDelay || (slots_.size() > kMaxIndex && !free_.empty())) {
            index = free_.front();
            free_.pop_front();
        } else if (slots_.size() <= kMaxIndex) {
            if (slots_.empty())
                slots_.emplace_back(); // slot 0 is never used
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        } else {
            return 0;
        }
        Slot& slot = slots_[index];
        slot.item = std::move(item);
        return Encode(index, slot.generation);
    }

    T* Find(ULONG handle) const {
        const Slot* slot = SlotOf(handle);
        return slot ? slot->item.get() : nullptr;
    }

    std::unique_ptr<T> Remove(ULONG handle) {
        Slot* slot = const_cast<Slot*>(SlotOf(handle));
        if (!slot)
            return nullptr;
        std::unique_ptr<T> item = std::move(slot->item);
        slot->generation = slot->generation == kMaxGeneration ? 1 : slot->generation + 1;
        free_.push_back(handle & kMaxIndex);
        return item;
    }

    template <typename F> void ForEach(F&& visit) const {
        for (std::uint32_t i = 1; i < slots_.size(); ++i)
            if (slots_[i].item)
                visit(Encode(i, slots_[i].generation), *slots_[i].item);
    }

  private:
    static constexpr std::uint32_t kMaxIndex = 0xFFFF;
    static constexpr std::uint32_t kMaxGeneration = 0xFFF;
    static constexpr std::size_t kReuseDelay = 256;

    struct Slot {
        std::uint32_t generation{1};
        std::unique_ptr<T> item;
    };

    ULONG Encode(std::uint32_t index, std::uint32_t generation) const {
        return (tag_ << 28) | (generation << 16) | index;
    }

    const Slot* SlotOf(ULONG handle) const {
        if ((handle >> 28) != tag_)
            return nullptr;
        std::uint32_t index = handle & kMaxIndex;
        if (index == 0 || index >= slots_.size())
            return nullptr;
        const Slot& slot = slots_[index];
        if (!slot.item || slot.generation != ((handle >> 16) & kMaxGeneration))
            return nullptr;
        return &slot;
    }

    ULONG tag_;
    std::vector<Slot> slots_;
    std::deque<std::uint32_t> free_;
};
