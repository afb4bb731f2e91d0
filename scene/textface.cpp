/*
 * Remembers which font name, weight and italic a 3D text was made with, in a table keyed by the
 * head's address, and moves that table in and out of a byte chunk. Addresses mean nothing in a
 * file, so the writer and the reader both number the heads by their place in TextHeads, and an
 * entry finds its text only if both walks meet the heads in the same order. A stored head name
 * guards that match. The reader parses the entire chunk before it touches the table, while
 * TextFaceApply gives a face back only for a head of the current scene.
 */
#include "scene/textface.h"

#include <cstring>
#include <map>
#include <vector>

#include "engine/tree.h"

namespace {

struct Face {
  char name[LF_FACESIZE];
  LONG weight;
  BYTE italic;
};

// By head.  A head that leaves the scene keeps its entry (an undo may bring
// it back); lookups answer only for heads of the current scene.
std::map<const SceneObject*, Face>& Faces() {
  // Allocated once and never deleted, so the table stays usable even from code that runs during
  // static destruction.
  static auto* faces = new std::map<const SceneObject*, Face>();
  return *faces;
}

bool IsTextHead(const SceneObject* o) { return o && o->type == kObjText && (o->flagsB & kObjChainHead); }

std::vector<SceneObject*> TextHeads(SceneObject* root) {
  std::vector<SceneObject*> heads;
  if (!root) return heads;
  EngWalkTree(
      root,
      [](SceneObject* o, int32_t* control, void* user) -> EngStatus {
        *control = kWalkGoOn;
        if (IsTextHead(o)) static_cast<std::vector<SceneObject*>*>(user)->push_back(o);
        return 0;
      },
      &heads);
  return heads;
}

bool InScene(const SceneObject* head) {
  for (SceneObject* o : TextHeads(EngGetSceneRoot()))
    if (o == head) return true;
  return false;
}

void Put16(std::string& out, uint16_t v) {
  out += char(v & 0xFF);
  out += char(v >> 8);
}
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}
void PutText(std::string& out, const char* text, size_t most) {
  const size_t n = strnlen(text, most);
  out += char(n);
  out.append(text, n);
}

class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool U8(uint8_t* v) {
    if (at_ + 1 > size_) return false;
    *v = data_[at_++];
    return true;
  }
  bool U16(uint16_t* v) {
    if (at_ + 2 > size_) return false;
    *v = uint16_t(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (at_ + 4 > size_) return false;
    *v = 0;
    // Builds from the highest byte down: 2C 01 00 00 gives 0x12C, a weight of 300.
    for (int i = 3; i >= 0; --i) *v = (*v << 8) | data_[at_ + size_t(i)];
    at_ += 4;
    return true;
  }
  bool Text(std::string* out, size_t most) {
    uint8_t n = 0;
    // The length byte is consumed even when the text is refused, so a caller has to stop at the
    // first false.
    if (!U8(&n) || n > most || at_ + n > size_) return false;
    out->assign(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

constexpr uint16_t kVersion = 1;
constexpr size_t kNameMost = 31;

}  // namespace

void TextFaceRemember(const SceneObject* head, const LOGFONTA* font) {
  if (!IsTextHead(head) || !font || !font->lfFaceName[0]) return;
  Face face{};
  std::memcpy(face.name, font->lfFaceName, sizeof face.name);
  // A name that fills the array has no terminator; this cuts it to 31 characters, the most PutText
  // stores.
  face.name[LF_FACESIZE - 1] = 0;
  face.weight = font->lfWeight;
  face.italic = font->lfItalic ? 1 : 0;
  Faces()[head] = face;
}

void TextFaceForget(const SceneObject* head) { Faces().erase(head); }

bool TextFaceApply(const SceneObject* head, LOGFONTA* font) {
  if (!font || !IsTextHead(head)) return false;
  auto it = Faces().find(head);
  if (it == Faces().end() || !InScene(head)) return false;
  std::memcpy(font->lfFaceName, it->second.name, sizeof font->lfFaceName);
  font->lfWeight = it->second.weight;
  font->lfItalic = it->second.italic;
  return true;
}

std::string TextFaceChunk(SceneObject* root) {
  const std::vector<SceneObject*> heads = TextHeads(root);
  std::string entries;
  uint16_t count = 0;
  for (size_t i = 0; i < heads.size() && count < 0xFFFF; ++i) {
    auto it = Faces().find(heads[i]);
    if (it == Faces().end()) continue;
    // The ordinal counts every text head, with a face or not: if only the third of three has one,
    // the chunk holds count 1 and ordinal 2.
    Put32(entries, uint32_t(i));
    Put32(entries, uint32_t(it->second.weight));
    entries += char(it->second.italic);
    PutText(entries, it->second.name, kNameMost);
    const unsigned char* name = heads[i]->name;
    // The head's name starts with its length byte. Writer and reader both cut it to 31 bytes, so a
    // longer name still compares equal.
    const size_t n = name[0] > kNameMost ? kNameMost : name[0];
    entries += char(n);
    entries.append(reinterpret_cast<const char*>(name + 1), n);
    ++count;
  }
  if (count == 0) return std::string();
  std::string out;
  Put16(out, kVersion);
  Put16(out, count);
  return out + entries;
}

void TextFaceReadChunk(SceneObject* root, const uint8_t* data, size_t size) {
  if (!data) return;
  Reader in(data, size);
  uint16_t version = 0, count = 0;
  if (!in.U16(&version) || version != kVersion || !in.U16(&count)) return;
  struct Entry {
    uint32_t ordinal;
    Face face;
    std::string headName;
  };
  std::vector<Entry> entries;
  for (uint16_t i = 0; i < count; ++i) {
    Entry e{};
    uint32_t weight = 0;
    uint8_t italic = 0;
    std::string name;
    if (!in.U32(&e.ordinal) || !in.U32(&weight) || !in.U8(&italic) || !in.Text(&name, kNameMost) ||
        !in.Text(&e.headName, kNameMost))
      return;
    // A weight out of the font's range or a face without a name is not a
    // face this program wrote.
    if (name.empty() || int32_t(weight) < 0 || int32_t(weight) > 1000 || italic > 1) return;
    // The name is at most 31 bytes and e started zeroed, so the 32-byte array keeps its
    // terminating zero.
    std::memcpy(e.face.name, name.data(), name.size());
    e.face.weight = LONG(weight);
    e.face.italic = italic;
    entries.push_back(e);
  }
  const std::vector<SceneObject*> heads = TextHeads(root);
  for (const Entry& e : entries) {
    // A tree with fewer text heads than the chunk was written for leaves the surplus entries
    // unused.
    if (e.ordinal >= heads.size()) continue;
    SceneObject* head = heads[e.ordinal];
    const size_t n = head->name[0] > kNameMost ? kNameMost : head->name[0];
    if (e.headName != std::string(reinterpret_cast<const char*>(head->name + 1), n)) continue;
    Faces()[head] = e.face;
  }
}
