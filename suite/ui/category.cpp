// Tool categories and their registry.
#include "suite/ui/category.h"

#include <cstring>

#include "suite/ui/toolbar.h"
#include "suite/ui/toolitem.h"

// Maps a pair of names, category and tool, to a command id and sends that command back to the
// category behind it. AddCategory creates categories from their runtime classes, and the registry
// owns them. FindTool then makes or reuses an entry in m_tools and counts a reference, which
// ReleaseTool gives back; running, describing or discarding by id goes through that entry. Entries
// point straight at their category, so a category stays until the registry itself is destroyed.
IMPLEMENT_DYNCREATE(WCategory, CObject)

namespace {
// A null never matches, not even another null, so a category whose GetName answers null cannot be
// found by name.
BOOL Same(LPCSTR a, LPCSTR b) { return a && b && std::strcmp(a, b) == 0; }
}  // namespace

LPCSTR WCategory::GetName() { return nullptr; }
void WCategory::SetContext(DWORD_PTR) {}
int WCategory::GetState() { return -1; }
DWORD_PTR WCategory::FirstToolPosition() { return 0; }
LPCSTR WCategory::NextToolName(DWORD_PTR* position) {
  if (position) *position = 0;
  return nullptr;
}
void WCategory::RunTool(LPCSTR) {}
BOOL WCategory::GetToolPrompt(LPCSTR, CString* out) {
  if (out) out->Empty();
  return FALSE;
}
BOOL WCategory::IsAvailable() { return TRUE; }
void WCategory::DiscardItem(WBareToolItem* item, UINT) {
  if (item) item->Delete();
}

WCategoryRegistry::WCategoryRegistry(UINT firstId, UINT lastId) : m_nFirstId(firstId), m_nLastId(lastId) {}

WCategoryRegistry::~WCategoryRegistry() {
  for (WCategory* c : m_categories) delete c;
}

BOOL WCategoryRegistry::AddCategory(const CRuntimeClass* runtimeClass) {
  if (!runtimeClass) return FALSE;
  CObject* made = runtimeClass->CreateObject();
  // The cast gives null both for a failed creation and for an object of another class, and
  // deleting a null is harmless, so one branch covers both.
  auto* category = dynamic_cast<WCategory*>(made);
  if (!category) {
    delete made;
    return FALSE;
  }
  m_categories.push_back(category);
  return TRUE;
}

WCategory* WCategoryRegistry::Category(LPCSTR name) const {
  // Names are not checked for duplicates when added; the category added first wins.
  for (WCategory* c : m_categories)
    if (Same(c->GetName(), name)) return c;
  return nullptr;
}

BOOL WCategoryRegistry::HasCategory(LPCSTR name) const { return Category(name) != nullptr; }

UINT WCategoryRegistry::FindToolId(LPCSTR categoryName, LPCSTR toolName) const {
  for (const auto& [id, e] : m_tools)
    if (Same(e.toolName, toolName) && Same(e.category->GetName(), categoryName)) return id;
  return 0;
}

UINT WCategoryRegistry::FindTool(LPCSTR categoryName, LPCSTR toolName) {
  if (UINT id = FindToolId(categoryName, toolName)) {
    ++m_tools[id].refs;
    return id;
  }
  WCategory* category = Category(categoryName);
  // 0 is the answer for failure, so a range starting at 0 is refused.
  if (!category || !toolName || m_nFirstId == 0 || m_nFirstId > m_nLastId) return 0;
  // The map is ordered: walk it beside the range for the first gap.
  UINT id = m_nFirstId;
  // With the range 100 to 102 and ids 100 and 102 taken, the walk stops at 101. With all three
  // taken it returns 0 at 102, before id can leave the range.
  for (auto it = m_tools.lower_bound(m_nFirstId); it != m_tools.end() && it->first == id; ++it) {
    if (id == m_nLastId) return 0;
    ++id;
  }
  Entry e;
  e.toolName = toolName;
  e.category = category;
  e.refs = 1;
  m_tools[id] = e;
  return id;
}

BOOL WCategoryRegistry::ReleaseTool(UINT commandId) {
  auto it = m_tools.find(commandId);
  if (it == m_tools.end()) return FALSE;
  // Once the entry is gone, the next FindTool may give the same id to another tool, so a caller
  // must not keep using it.
  if (--it->second.refs <= 0) m_tools.erase(it);
  return TRUE;
}

int WCategoryRegistry::RefCount(UINT commandId) const {
  auto it = m_tools.find(commandId);
  return it == m_tools.end() ? 0 : it->second.refs;
}

BOOL WCategoryRegistry::GetToolPrompt(LPCSTR categoryName, LPCSTR toolName, CString* out) const {
  if (out) out->Empty();
  WCategory* category = Category(categoryName);
  if (!category) return FALSE;
  CString text;
  // The category's own answer is dropped: TRUE says only that the category exists, and the text
  // may be empty.
  category->GetToolPrompt(toolName, &text);
  if (out) *out = text;
  return TRUE;
}

BOOL WCategoryRegistry::GetToolText(UINT commandId, CString* out, BOOL wantToolName) const {
  if (out) out->Empty();
  auto it = m_tools.find(commandId);
  if (it == m_tools.end()) return FALSE;
  if (out) {
    if (wantToolName) *out = it->second.toolName;
    else if (LPCSTR name = it->second.category->GetName()) *out = name;
  }
  return TRUE;
}

LPCSTR WCategoryRegistry::CategoryOfTool(LPCSTR toolName) const {
  for (WCategory* c : m_categories) {
    DWORD_PTR pos = c->FirstToolPosition();
    // A walk that never ends stops after a generous number of names.
    for (int n = 0; pos && n < 100000; ++n) {
      LPCSTR name = c->NextToolName(&pos);
      if (Same(name, toolName)) return c->GetName();
    }
  }
  return nullptr;
}

void WCategoryRegistry::ToolOperation(UINT commandId) {
  auto it = m_tools.find(commandId);
  if (it != m_tools.end()) it->second.category->RunTool(it->second.toolName);
}

void WCategoryRegistry::DiscardToolItem(WBareToolItem* item) {
  if (!item) return;
  UINT id = item->GetCommandId();
  auto it = m_tools.find(id);
  // Without an entry the item is left alone and is not deleted here.
  if (it != m_tools.end()) it->second.category->DiscardItem(item, id);
}

// ---- the calls of named-tool buttons (a null registry names nothing) -------

UINT CategoryFindTool(WCategoryRegistry* map, LPCSTR category, LPCSTR tool) {
  return map ? map->FindTool(category, tool) : 0;
}
BOOL CategoryReleaseTool(WCategoryRegistry* map, UINT commandId) { return map ? map->ReleaseTool(commandId) : FALSE; }
BOOL CategoryGetToolPrompt(WCategoryRegistry* map, LPCSTR category, LPCSTR tool, CString* out) {
  if (!map) {
    if (out) out->Empty();
    return FALSE;
  }
  return map->GetToolPrompt(category, tool, out);
}
