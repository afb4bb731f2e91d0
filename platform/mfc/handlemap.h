// The calling thread's maps from a handle to the object that wraps it: the
// permanent map of attached objects and the temporary map of objects made
// on demand for handles nobody attached.  Objects of both maps are
// thread-specific, as the handles' owners expect.
//
// Current() answers null once the thread's maps are gone at thread exit
// (objects of static storage that outlive them then let go of their
// handles without a map).  Temporary objects are deleted with their handle
// member cleared first, since they never own the handle.
#pragma once

#include <cstddef>
#include <unordered_map>

template <class Handle, class Object, Handle Object::*kHandle>
class HandleMap {
 public:
  static HandleMap* Current() {
    if (Gone()) return nullptr;
    thread_local HandleMap map;
    return &map;
  }

  Object* FindPermanent(Handle h) const {
    auto it = m_permanent.find(h);
    return it == m_permanent.end() ? nullptr : it->second;
  }
  Object* FindTemporary(Handle h) const {
    auto it = m_temporary.find(h);
    return it == m_temporary.end() ? nullptr : it->second;
  }
  // False when the handle already has an attached object.
  bool AddPermanent(Handle h, Object* object) { return m_permanent.emplace(h, object).second; }
  // Removes the handle's entry when it is this object's.
  void RemovePermanent(Handle h, const Object* object) {
    auto it = m_permanent.find(h);
    if (it != m_permanent.end() && it->second == object) m_permanent.erase(it);
  }
  void AddTemporary(Handle h, Object* object) { m_temporary.emplace(h, object); }
  // Deletes the handle's temporary object, when there is one.
  void DropTemporary(Handle h) {
    auto it = m_temporary.find(h);
    if (it == m_temporary.end()) return;
    Object* object = it->second;
    m_temporary.erase(it);
    object->*kHandle = nullptr;
    delete object;
  }
  void DeleteTemporaries() {
    // Take the map first, so that no destructor finds itself in a map
    // that is being walked.
    std::unordered_map<Handle, Object*> temps;
    temps.swap(m_temporary);
    for (auto& entry : temps) {
      entry.second->*kHandle = nullptr;
      delete entry.second;
    }
  }
  size_t TemporaryCount() const { return m_temporary.size(); }

  HandleMap(const HandleMap&) = delete;
  HandleMap& operator=(const HandleMap&) = delete;

 private:
  HandleMap() = default;
  ~HandleMap() {
    DeleteTemporaries();
    Gone() = true;
  }
  static bool& Gone() {
    thread_local bool gone = false;
    return gone;
  }

  std::unordered_map<Handle, Object*> m_permanent;
  std::unordered_map<Handle, Object*> m_temporary;
};
