// An allocator for large tables that are filled whole right after sizing.
#pragma once
#include <memory>
#include <type_traits>
#include <utility>

namespace ruvex {

// An allocator whose new elements start as whatever the memory holds, for
// a table filled whole right after sizing it (a load's tables, a feed's
// rows): no clearing pass over it first. Only for types whose objects the
// allocation itself brings into being (aggregates of plain numbers, such as
// Connection and Line).
template <class T>
struct UnclearedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnclearedAllocator<U>;
  };
  UnclearedAllocator() = default;
  template <class U>
  UnclearedAllocator(const UnclearedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U*) noexcept {
    static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace ruvex
