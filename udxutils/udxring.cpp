// The ring list: a list of pointer-sized values in first-to-last order.
#include "udxutils/udxbase.h"

// Values sit in one vector, the first at index 0, and the iterator walks it by index. Lookups,
// removals and insertions return the value concerned or 0 for failure, so a stored 0 cannot be
// told from a miss.
UdxRingList::UdxRingList(uintptr_t value) { values_.push_back(value); }

UdxRingList::UdxRingList(const UdxRingList& other) : values_(other.values_) {}

// Assignment appends and keeps the present values: 1, 2 assigned 3 becomes 1, 2, 3.
UdxRingList& UdxRingList::operator=(const UdxRingList& other) {
  if (this == &other) return *this;
  values_.insert(values_.end(), other.values_.begin(), other.values_.end());
  return *this;
}

void UdxRingList::PushFront(uintptr_t value) { values_.insert(values_.begin(), value); }

uintptr_t UdxRingList::PopFront() {
  if (values_.empty()) return 0;
  uintptr_t value = values_.front();
  values_.erase(values_.begin());
  return value;
}

void UdxRingList::Append(uintptr_t value) { values_.push_back(value); }

uintptr_t UdxRingList::InsertAfterValue(uintptr_t value, uintptr_t newValue) {
  if (values_.empty()) return 0;
  // The last value is tested first, so with 5, 6, 5 an insertion after 5 lands at the end.
  if (values_.back() == value) {
    values_.push_back(newValue);
    return newValue;
  }
  for (size_t i = 0; i + 1 < values_.size(); ++i) {
    if (values_[i] == value) {
      values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(i) + 1, newValue);
      return newValue;
    }
  }
  return 0;
}

uintptr_t UdxRingList::InsertAfterIndex(int32_t index, uintptr_t newValue) {
  if (index < 0 || index >= Count()) return 0;
  values_.insert(values_.begin() + index + 1, newValue);
  return newValue;
}

uintptr_t UdxRingList::Remove(uintptr_t value) {
  for (size_t i = 0; i < values_.size(); ++i) {
    if (values_[i] == value) {
      values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(i));
      return value;
    }
  }
  return 0;
}

int32_t UdxRingList::Contains(uintptr_t value) const {
  for (uintptr_t v : values_)
    if (v == value) return 1;
  return 0;
}

uintptr_t UdxRingList::At(int32_t index) const {
  if (index < 0 || index >= Count()) return 0;
  return values_[index];
}

// Stops at the first value the predicate rejects; an empty list gives 1.
int32_t UdxRingList::ForEach(int32_t (*predicate)(uintptr_t value, void* context), void* context) const {
  for (uintptr_t v : values_)
    if (!predicate(v, context)) return 0;
  return 1;
}

uintptr_t UdxRingList::Iterator::Next() {
  if (position_ + 1 >= list_->Count()) {
    // Parking at the count keeps later calls returning 0 and leaves RemoveCurrent nothing to
    // remove.
    position_ = list_->Count();
    return 0;
  }
  ++position_;
  return list_->values_[position_];
}

void UdxRingList::Iterator::InsertHere(uintptr_t value) {
  int32_t at = position_ < 0 ? 0 : position_ + 1;
  if (at > list_->Count()) at = list_->Count();
  list_->values_.insert(list_->values_.begin() + at, value);
  // The new value becomes current, so Next moves on to the one behind it.
  position_ = at;
}

uintptr_t UdxRingList::Iterator::RemoveCurrent() {
  if (position_ < 0 || position_ >= list_->Count()) return 0;
  uintptr_t value = list_->values_[position_];
  list_->values_.erase(list_->values_.begin() + position_);
  // Stepping back keeps Next from skipping: removing 2 from 1, 2, 3 leaves the position on 1, and
  // Next returns 3.
  --position_;
  return value;
}
