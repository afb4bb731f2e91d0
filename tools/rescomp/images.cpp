// Manifests of binary resources: `<id> "<file>"` lines naming bitmaps
// (.bmp), icons (.ico), cursors (.cur) and raw data files.  Each file is
// checked against its documented layout and stored the way the loaders
// read it (docs/resources.md).
#include <cstring>
#include <sstream>

#include "tools/rescomp/compiler.h"
#include "tools/rescomp/lexer.h"

namespace rescomp {
namespace {

// Thrown by the checks below when a file breaks its layout. AddManifest catches it for each
// manifest line and records it with the path, line number and file name, so one bad file does not
// stop the lines after it.
struct Fault {
  std::string message;
};

// Reads two bytes, low byte first: 34 12 gives 0x1234. The uint8_t casts stop a byte of 0x80 or
// more from being sign-extended where char is signed. There is no bounds check here, so callers
// compare against the size first.
uint32_t Word(const std::string& b, size_t at) {
  return (uint32_t)(uint8_t)b[at] | (uint32_t)(uint8_t)b[at + 1] << 8;
}
uint32_t Dword(const std::string& b, size_t at) { return Word(b, at) | Word(b, at + 2) << 16; }

// Bytes in one pixel row, rounded up to a multiple of four. A row 5 pixels wide at 24 bits has 120
// bits: (120 + 31) / 32 = 4 units of 4 bytes, so 16 bytes.
uint32_t Stride(uint32_t width, uint32_t bpp) { return (uint32_t)((((uint64_t)width * bpp + 31) / 32) * 4); }

// The parts of a device-independent bitmap at the start of `b` + `at`
// (a header, optional masks and colour table, then the pixels).
struct Dib {
  uint32_t headerSize = 0;
  // A negative height marks rows stored top-down; in icon and cursor files the height covers
  // colour and mask together.
  int32_t width = 0, height = 0;
  uint32_t bpp = 0, compression = 0;
  uint32_t tableBytes = 0;  // masks and colour table after the header
};

// Reads and checks a DIB header; `what` names the file kind in messages.
Dib ReadDibHeader(const std::string& b, size_t at, size_t end) {
  // `end` is the first position that does not belong to the bitmap: the file's end for a .bmp, the
  // image's own end inside an icon or cursor file.
  Dib d;
  if (end < at + 4) throw Fault{"too short for a bitmap header"};
  d.headerSize = Dword(b, at);
  if (d.headerSize == 12) throw Fault{"bitmaps with the 12-byte core header are not supported"};
  if (d.headerSize != 40 && d.headerSize != 52 && d.headerSize != 56 && d.headerSize != 108 && d.headerSize != 124)
    throw Fault{"unknown bitmap header size " + std::to_string(d.headerSize)};
  // The smallest accepted header has 40 bytes, so once this check passes, the fixed fields read
  // below, up to offset 35, are inside the data.
  if (end < at + d.headerSize) throw Fault{"the bitmap header runs past the end of the file"};
  d.width = (int32_t)Dword(b, at + 4);
  d.height = (int32_t)Dword(b, at + 8);
  uint32_t planes = Word(b, at + 12);
  d.bpp = Word(b, at + 14);
  d.compression = Dword(b, at + 16);
  uint32_t used = Dword(b, at + 32);
  if (planes != 1) throw Fault{"the bitmap has " + std::to_string(planes) + " planes (1 expected)"};
  if (d.bpp != 1 && d.bpp != 4 && d.bpp != 8 && d.bpp != 16 && d.bpp != 24 && d.bpp != 32)
    throw Fault{"unsupported depth of " + std::to_string(d.bpp) + " bits"};
  // The lower bound on the height also keeps the negation in PixelBytes from overflowing.
  if (d.width <= 0 || d.width > 65535 || d.height == 0 || d.height > 65535 || d.height < -65535)
    throw Fault{"bitmap size " + std::to_string(d.width) + " x " + std::to_string(d.height) + " out of range"};
  bool rle = d.compression == 1 || d.compression == 2;
  // Compression 1 is run-length coding for 8 bits, 2 the same for 4 bits, and 3 means colour masks
  // for 16 or 32 bits.
  if (d.compression > 3 || (d.compression == 1 && d.bpp != 8) || (d.compression == 2 && d.bpp != 4) ||
      (d.compression == 3 && d.bpp != 16 && d.bpp != 32))
    throw Fault{"compression " + std::to_string(d.compression) + " does not fit " + std::to_string(d.bpp) +
                " bits per pixel"};
  if (rle && d.height < 0) throw Fault{"a compressed bitmap cannot be stored top-down"};
  uint32_t entries = used;
  // Up to 8 bits a count of 0 stands for the full table: 256 entries at 8 bits, which makes 1024
  // bytes.
  if (d.bpp <= 8) {
    if (used > (1u << d.bpp)) throw Fault{"colour table of " + std::to_string(used) + " entries is too long"};
    if (used == 0) entries = 1u << d.bpp;
  }
  // Only the 40-byte header is followed by three separate 4-byte masks; the longer headers contain
  // them, and headerSize already counts those.
  d.tableBytes = entries * 4 + (d.compression == 3 && d.headerSize == 40 ? 12 : 0);
  return d;
}

// Run-length data has no length that follows from the dimensions, so the header's size field is
// required there. For other bitmaps that field is ignored and the size comes from stride and
// height.
uint32_t PixelBytes(const Dib& d, const std::string& b, size_t at) {
  if (d.compression == 1 || d.compression == 2) {
    uint32_t size = Dword(b, at + 20);
    if (size == 0) throw Fault{"a compressed bitmap must give its image size"};
    return size;
  }
  return Stride((uint32_t)d.width, d.bpp) * (uint32_t)(d.height < 0 ? -d.height : d.height);
}

// A .bmp file without its 14-byte file header, the pixels right after the
// colour table (a gap before them is dropped).
std::vector<uint8_t> BitmapResource(const std::string& b) {
  if (b.size() < 14 || b[0] != 'B' || b[1] != 'M') throw Fault{"not a bitmap file (no 'BM' at the start)"};
  uint32_t offBits = Dword(b, 10);
  Dib d = ReadDibHeader(b, 14, b.size());
  // End of header and table, counted from the file's start: 14 + 40 + 1024 = 1078 for an 8-bit
  // bitmap with a full table and the 40-byte header.
  uint64_t tableEnd = 14ull + d.headerSize + d.tableBytes;
  if (tableEnd > b.size()) throw Fault{"the colour table runs past the end of the file"};
  if (offBits < tableEnd) throw Fault{"the pixels start inside the header or colour table"};
  uint64_t pixels = PixelBytes(d, b, 14);
  // The sum is made in 64 bits, so a huge offset cannot wrap around and pass the check.
  if ((uint64_t)offBits + pixels > b.size()) throw Fault{"the pixels run past the end of the file"};
  // A 2 x 2 bitmap at 24 bits with the 40-byte header gives 40 header bytes and two rows of 8, 56
  // bytes in all, wherever offBits placed the pixels.
  std::vector<uint8_t> out(b.begin() + 14, b.begin() + (ptrdiff_t)tableEnd);
  out.insert(out.end(), b.begin() + offBits, b.begin() + (ptrdiff_t)(offBits + pixels));
  return out;
}

// One image of an icon or cursor file.
struct Image {
  std::vector<uint8_t> bytes;  // as stored: a cursor's begins with its hotspot
  // The visible size, so the height is half of what the bitmap header says.
  uint32_t width = 0, height = 0, bpp = 0;
};

// The images of a .ico (type 1) or .cur (type 2) file.
std::vector<Image> IconImages(const std::string& b, uint32_t type) {
  const char* kind = type == 1 ? "icon" : "cursor";
  if (b.size() < 6 || Word(b, 0) != 0 || Word(b, 2) != type)
    throw Fault{std::string("not an ") + (type == 1 ? "icon (.ico)" : "cursor (.cur)") + " file"};
  uint32_t count = Word(b, 4);
  if (count == 0) throw Fault{std::string("the ") + kind + " file holds no images"};
  // The entry reads in the loop have no checks of their own and rely on this one.
  if (6ull + 16ull * count > b.size()) throw Fault{"the image directory runs past the end of the file"};
  std::vector<Image> images;
  for (uint32_t k = 0; k < count; ++k) {
    size_t e = 6 + 16 * (size_t)k;
    // These two words are the hotspot only in a cursor file, so they are used only for type 2.
    // Size and depth are taken from the bitmap header, not from the directory entry.
    uint32_t hotX = Word(b, e + 4), hotY = Word(b, e + 6);
    uint32_t size = Dword(b, e + 8), offset = Dword(b, e + 12);
    std::string which = "image " + std::to_string(k + 1) + ": ";
    if ((uint64_t)offset + size > b.size() || offset < 6 + 16 * count)
      throw Fault{which + "its bytes lie outside the file"};
    // Tested before the header is read, which would otherwise report just an unknown header size.
    if (size >= 8 && std::memcmp(b.data() + offset, "\x89PNG", 4) == 0)
      throw Fault{which + "PNG images are not supported; store it as a bitmap image"};
    Dib d;
    try {
      d = ReadDibHeader(b, offset, (size_t)offset + size);
    } catch (const Fault& f) {
      throw Fault{which + f.message};
    }
    if (d.compression != 0) throw Fault{which + "icon and cursor images must be uncompressed"};
    if (d.height <= 0 || d.height % 2) throw Fault{which + "the height must be twice the image's (colour and mask)"};
    uint32_t h = (uint32_t)d.height / 2;
    // A 32 x 32 image at 4 bits needs 40 + 64 + 16 * 32 + 4 * 32 = 744 bytes. More bytes than
    // needed are accepted and stored along with the image.
    uint64_t need = (uint64_t)d.headerSize + d.tableBytes + (uint64_t)Stride((uint32_t)d.width, d.bpp) * h +
                    (uint64_t)Stride((uint32_t)d.width, 1) * h;
    if (need > size) throw Fault{which + "the colour and mask pixels run past the image's bytes"};
    if (type == 2 && (hotX >= (uint32_t)d.width || hotY >= h))
      throw Fault{which + "the hotspot lies outside the cursor"};
    Image img;
    img.width = (uint32_t)d.width;
    img.height = h;
    img.bpp = d.bpp;
    if (type == 2) {
      PutWord(&img.bytes, hotX);
      PutWord(&img.bytes, hotY);
    }
    img.bytes.insert(img.bytes.end(), b.begin() + offset, b.begin() + offset + size);
    images.push_back(std::move(img));
  }
  return images;
}

// Keeps the slash, so a file name can be appended directly: "a/b.txt" gives "a/". A path without a
// slash gives an empty string.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void Compiler::AddManifest(FileKind kind, const std::string& path, const std::string& content) {
  std::istringstream in(content);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    // Tokenize does not count a carriage return as a blank and would report it as unexpected.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::vector<Token> t;
    std::string fault = Tokenize(text, &t);
    if (!fault.empty()) {
      Error(path, number, fault);
      continue;
    }
    if (t.empty()) continue;
    // Bitmaps and raw data may carry a name (a word) in place of the
    // number; they are then found by that name.
    const bool nameable = kind == FileKind::Bitmaps || kind == FileKind::RawData;
    const bool named = nameable && t.size() == 2 && t[0].kind == Token::Word;
    if (t.size() != 2 || (t[0].kind != Token::Number && !named) || t[1].kind != Token::Text) {
      Error(path, number, "expected <number> \"<file>\"");
      continue;
    }
    // Checked before narrowing to 16 bits, where 65537 would turn into 1.
    if (!named && (t[0].number < 1 || t[0].number > 0xFFFF)) {
      Error(path, number, "resource number " + t[0].spelling + " is out of range (1 to 65535)");
      continue;
    }
    uint16_t id = named ? 0 : (uint16_t)t[0].number;
    const std::string resourceName = named ? t[0].word : std::string();
    std::string name(t[1].bytes.begin(), t[1].bytes.end());
    if (name.empty()) {
      Error(path, number, "the file name is empty");
      continue;
    }
    std::string file = name[0] == '/' ? name : FolderOf(path) + name;
    std::string bytes;
    if (!ReadFile(file, &bytes)) {
      Error(path, number, file + " cannot be read");
      continue;
    }
    try {
      switch (kind) {
        case FileKind::Bitmaps:
          if (named)
            AddNamed(kTypeBitmap, resourceName, BitmapResource(bytes), path, number);
          else
            Add(kTypeBitmap, id, BitmapResource(bytes), path, number);
          break;
        case FileKind::RawData:
          if (named)
            AddNamed(kTypeRawData, resourceName, std::vector<uint8_t>(bytes.begin(), bytes.end()), path, number);
          else
            Add(kTypeRawData, id, std::vector<uint8_t>(bytes.begin(), bytes.end()), path, number);
          break;
        case FileKind::Icons:
        case FileKind::Cursors: {
          bool icon = kind == FileKind::Icons;
          uint16_t imageType = icon ? kTypeIcon : kTypeCursor;
          // Every image is checked before the first one is added, so a bad image leaves nothing of
          // its file recorded.
          std::vector<Image> images = IconImages(bytes, icon ? 1 : 2);
          std::vector<uint8_t> group;
          // The group is a header of three words followed by 14 bytes per image; two images make 6
          // + 28 = 34 bytes. Icon and cursor entries differ only in how the first four bytes hold
          // the size.
          PutWord(&group, 0);
          PutWord(&group, icon ? 1 : 2);
          PutWord(&group, (uint32_t)images.size());
          for (Image& img : images) {
            uint16_t imageId = NextImageId(imageType);
            // NextImageId answers 0 when the numbers have run out.
            if (imageId == 0) throw Fault{"more than 65535 images"};
            if (icon) {
              // Sizes of 256 are written as 0; colour counts only below 8 bits.
              group.push_back((uint8_t)(img.width & 0xFF));
              group.push_back((uint8_t)(img.height & 0xFF));
              group.push_back((uint8_t)(img.bpp < 8 ? 1u << img.bpp : 0));
              group.push_back(0);
            } else {
              PutWord(&group, img.width);
              PutWord(&group, img.height);
            }
            PutWord(&group, 1);
            PutWord(&group, img.bpp);
            // The size must be taken before the bytes are moved away below. For a cursor it
            // includes the four hotspot bytes.
            PutDword(&group, (uint32_t)img.bytes.size());
            PutWord(&group, imageId);
            Add(imageType, imageId, std::move(img.bytes), path, number);
          }
          Add(icon ? kTypeGroupIcon : kTypeGroupCursor, id, std::move(group), path, number);
          break;
        }
      }
    } catch (const Fault& f) {
      Error(path, number, file + ": " + f.message);
    }
  }
}

}  // namespace rescomp
