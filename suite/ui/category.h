// Tool categories: a second way to name tools.  A category (WCategory, an
// application derives it) names a group of tools and can list their names;
// the registry hands out command ids for tools named by category and tool
// name, counting references, so that named-tool buttons and their data in
// bars.cfg reach a command without a fixed id.
//
// Everything runs on the user-interface thread.
#pragma once

#include <map>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/object.h"

class WBareToolItem;

class WCategory : public CObject {
  DECLARE_DYNCREATE(WCategory)

 public:
  WCategory() = default;
  ~WCategory() override = default;

  // The operations, in the order every category keeps; the answers here are
  // those of a category without tools.
  // The category's name; null here.
  virtual LPCSTR GetName();
  // Told of a value by its owner; nothing here.
  virtual void SetContext(DWORD_PTR value);
  // The category's state; -1 here.
  virtual int GetState();
  // First position of the walk over the tool names; 0 means no tools.
  virtual DWORD_PTR FirstToolPosition();
  // The tool name at the position, advancing it (0 at the end); null here.
  virtual LPCSTR NextToolName(DWORD_PTR* position);
  // Runs the tool of that name; nothing here.
  virtual void RunTool(LPCSTR toolName);
  // The status prompt of a tool; false (none) here.
  virtual BOOL GetToolPrompt(LPCSTR toolName, CString* out);
  // Whether the category is usable; 1 here.
  virtual BOOL IsAvailable();
  // A tool item of this category is to be discarded: deletes it.
  virtual void DiscardItem(WBareToolItem* item, UINT commandId);
};

class WCategoryRegistry {
 public:
  // The registry hands out ids from firstId to lastId (inclusive).
  WCategoryRegistry(UINT firstId, UINT lastId);
  // Deletes every category and tool entry.
  ~WCategoryRegistry();
  WCategoryRegistry(const WCategoryRegistry&) = delete;
  WCategoryRegistry& operator=(const WCategoryRegistry&) = delete;

  // Makes an object of the class and appends it; a null class, one that
  // cannot be made or one that is no WCategory adds nothing.
  BOOL AddCategory(const CRuntimeClass* runtimeClass);
  BOOL HasCategory(LPCSTR name) const;
  // The id of the tool, taking a reference: an existing entry's, else the
  // smallest free id of the range for a new entry; 0 for a category that
  // does not exist or a full range.
  UINT FindTool(LPCSTR categoryName, LPCSTR toolName);
  // Drops one reference; at none the entry goes and the id is free again.
  BOOL ReleaseTool(UINT commandId);
  // The category's prompt for the tool; false without such a category.
  BOOL GetToolPrompt(LPCSTR categoryName, LPCSTR toolName, CString* out) const;
  // The tool's name (wantToolName) or its category's name; false for an id
  // without an entry.
  BOOL GetToolText(UINT commandId, CString* out, BOOL wantToolName) const;
  // The id of an existing entry without a reference; 0 when none.
  UINT FindToolId(LPCSTR categoryName, LPCSTR toolName) const;
  // The name of the first category listing the tool; null when none.
  LPCSTR CategoryOfTool(LPCSTR toolName) const;
  void ToolOperation(UINT commandId);
  // The category of the item's command id discards the item (nothing for
  // an id without an entry).
  void DiscardToolItem(WBareToolItem* item);

  int CategoryCount() const { return int(m_categories.size()); }
  int RefCount(UINT commandId) const;

 private:
  struct Entry {
    CString toolName;
    WCategory* category = nullptr;
    int refs = 0;
  };
  WCategory* Category(LPCSTR name) const;

  UINT m_nFirstId;
  UINT m_nLastId;
  std::vector<WCategory*> m_categories;
  std::map<UINT, Entry> m_tools;
};
