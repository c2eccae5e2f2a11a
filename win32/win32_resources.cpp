// Modules and their resources: the registry behind Win32RegisterModule, the reader of windres
// .res data, LoadStringA and the dialog-template reader.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "win32/win32.h"
#include "win32/win32_module_registry.h"

namespace {

// Turns the bytes of a .res file into a list of resources kept under a module handle, and looks up
// strings and dialog templates in it. Registration walks the records once and stores only pointers
// into the caller's bytes, so those bytes must stay in place and unchanged while the module is in
// use. Lookups go through one registry, guarded by a mutex, and then decode the bytes they find
// with ByteReader; text comes out as UTF-8. Malformed or cut-off data shows up as a null handle,
// false or an empty string.
constexpr unsigned short kRtDialog = 5;
constexpr unsigned short kRtString = 6;
constexpr unsigned short kEnglishUs = 1033;
constexpr DWORD kDsSetFont = 0x40;

// A resource type or name: an ordinal, or a string of UTF-16 code units.
struct ResourceId {
  bool isOrdinal = true;
  unsigned short ordinal = 0;
  std::u16string name;
};

struct Resource {
  ResourceId type;
  ResourceId name;
  unsigned short language;
  // Points into the bytes given to Win32RegisterModule and owns nothing; a copy of a Resource
  // shares them.
  const unsigned char* data;
  std::size_t size;
};

// Little-endian reads from a byte range; a read past the end marks the reader failed and yields
// zeros, so that a parser checks once at the end.
class ByteReader {
 public:
  ByteReader(const unsigned char* begin, std::size_t size) : begin(begin), size(size) {}

  bool Ok() const { return ok; }
  std::size_t Offset() const { return offset; }
  const unsigned char* Here() const { return begin + offset; }

  void Skip(std::size_t count) {
    // Comparing with the bytes left, rather than adding count to offset, cannot overflow, because
    // offset never exceeds size. A failed skip parks the offset at the end, so a loop bounded by
    // it stops.
    if (count > size - offset) {
      ok = false;
      offset = size;
    } else {
      offset += count;
    }
  }
  // Counts from the start of the range, not from a memory address: offset 6 skips 2 bytes, offset
  // 8 skips none.
  void AlignToDword() { Skip((4 - offset % 4) % 4); }

  unsigned short Word() {
    unsigned char bytes[2] = {};
    Read(bytes, 2);
    return static_cast<unsigned short>(bytes[0] | bytes[1] << 8);
  }
  DWORD Dword() {
    unsigned char bytes[4] = {};
    Read(bytes, 4);
    return DWORD{bytes[0]} | DWORD{bytes[1]} << 8 | DWORD{bytes[2]} << 16 | DWORD{bytes[3]} << 24;
  }
  short Short() { return static_cast<short>(Word()); }

  std::u16string String() {
    std::u16string text;
    // After a failed read Word yields 0 and ok is false, so a string without its final zero ends
    // here too.
    for (unsigned short unit = Word(); ok && unit != 0; unit = Word())
      text.push_back(unit);
    return text;
  }
  // 0xFFFF and an ordinal, or a zero-terminated string (empty when the first unit is 0).
  ResourceId IdOrName() {
    ResourceId id;
    unsigned short first = Word();
    if (first == 0xFFFF) {
      id.ordinal = Word();
    } else if (first != 0) {
      id.isOrdinal = false;
      id.name.push_back(first);
      id.name += String();
    } else {
      id.isOrdinal = false;
    }
    return id;
  }

 private:
  void Read(unsigned char* out, std::size_t count) {
    if (count > size - offset) {
      ok = false;
      offset = size;
      return;
    }
    std::memcpy(out, begin + offset, count);
    offset += count;
  }

  const unsigned char* begin;
  std::size_t size;
  std::size_t offset = 0;
  bool ok = true;
};

std::string Utf8FromUtf16(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    // A high surrogate followed by a low one makes a single code point, and ++i consumes the
    // second unit: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The records of a .res file: sizes, type, name, then fixed fields, each record DWORD-aligned.
// The file starts with an empty record, which carries no resource.
std::optional<std::vector<Resource>> ParseResourceFile(const unsigned char* data,
                                                       std::size_t size) {
  std::vector<Resource> resources;
  ByteReader reader(data, size);
  while (reader.Offset() < size) {
    std::size_t start = reader.Offset();
    DWORD dataSize = reader.Dword();
    DWORD headerSize = reader.Dword();
    Resource resource;
    resource.type = reader.IdOrName();
    resource.name = reader.IdOrName();
    reader.AlignToDword();
    reader.Skip(6);  // data version and memory flags
    resource.language = reader.Word();
    // Without the second test the unsigned subtraction below would wrap when headerSize is less
    // than what has been read. With an ordinal type and name the language ends 24 bytes into the
    // record, so a headerSize of 32 leaves 8 to skip.
    if (!reader.Ok() || headerSize < reader.Offset() - start) return std::nullopt;
    reader.Skip(start + headerSize - reader.Offset());
    resource.data = reader.Here();
    resource.size = dataSize;
    reader.Skip(dataSize);
    // The padding must be there after the last record as well, or the whole file is refused.
    reader.AlignToDword();
    if (!reader.Ok()) return std::nullopt;
    if (dataSize > 0) resources.push_back(resource);
  }
  return resources;
}

bool NameMatches(const ResourceId& id, LPCSTR name) {
  // This test comes first because an ordinal is passed as a small number in the pointer itself,
  // which must not be dereferenced.
  if (IS_INTRESOURCE(name)) return id.isOrdinal && id.ordinal == LOWORD(name);
  if (name[0] == '#') return id.isOrdinal && id.ordinal == std::strtoul(name + 1, nullptr, 10);
  if (id.isOrdinal || id.name.size() != std::strlen(name)) return false;
  for (std::size_t i = 0; i < id.name.size(); ++i) {
    char16_t a = id.name[i];
    unsigned char b = static_cast<unsigned char>(name[i]);
    // Only ASCII can match: a unit of 0x80 or above is refused before it reaches tolower, whose
    // argument must fit an unsigned char.
    if (a >= 0x80 || std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

// Maps handles to resource lists. Each method holds the mutex for its whole run, and Find returns
// a copy, so no reference into the map outlives the lock.
class ModuleRegistry {
 public:
  HINSTANCE Add(std::vector<Resource> resources) {
    std::lock_guard lock(mutex);
    // Handles count up from 1 and are not reused, so null is never a valid module and an old
    // handle finds nothing.
    std::uintptr_t handle = nextHandle++;
    modules[handle] = std::move(resources);
    return reinterpret_cast<HINSTANCE>(handle);
  }
  void Remove(HINSTANCE instance) {
    std::lock_guard lock(mutex);
    modules.erase(reinterpret_cast<std::uintptr_t>(instance));
  }
  bool Contains(HINSTANCE instance) {
    std::lock_guard lock(mutex);
    return modules.contains(reinterpret_cast<std::uintptr_t>(instance));
  }

  // A resource of the given type and name: language 1033 if present, else the first.
  std::optional<Resource> Find(HINSTANCE instance, unsigned short type, LPCSTR name) {
    std::lock_guard lock(mutex);
    auto module = modules.find(reinterpret_cast<std::uintptr_t>(instance));
    if (module == modules.end()) return std::nullopt;
    std::optional<Resource> found;
    for (const Resource& resource : module->second) {
      if (!resource.type.isOrdinal || resource.type.ordinal != type ||
          !NameMatches(resource.name, name))
        continue;
      if (resource.language == kEnglishUs) return resource;
      if (!found) found = resource;
    }
    return found;
  }

 private:
  std::mutex mutex;
  std::map<std::uintptr_t, std::vector<Resource>> modules;
  std::uintptr_t nextHandle = 1;
};

// Never destroyed, so that modules may still be unregistered while static objects go.
ModuleRegistry& Modules() {
  static ModuleRegistry& registry = *new ModuleRegistry;
  return registry;
}

// String id's text from its block of 16 counted strings; empty when absent.
std::string FindString(HINSTANCE instance, unsigned short id) {
  // String 100 is in block 100 / 16 + 1 = 7, at position 100 % 16 = 4.
  std::optional<Resource> block =
      Modules().Find(instance, kRtString, MAKEINTRESOURCEA(id / 16 + 1));
  if (!block) return {};
  ByteReader reader(block->data, block->size);
  // Strings are stored as a length word and that many UTF-16 units, so the ones before must be
  // stepped over one at a time.
  for (int i = 0; i < id % 16; ++i)
    reader.Skip(2 * std::size_t{reader.Word()});
  std::u16string text(reader.Word(), u'\0');
  for (char16_t& unit : text)
    unit = reader.Word();
  return reader.Ok() ? Utf8FromUtf16(text) : std::string();
}

std::string ClassNameOf(const ResourceId& id) {
  static const char* const kPredefined[] = {"Button",  "Edit",      "Static",
                                            "ListBox", "ScrollBar", "ComboBox"};
  if (!id.isOrdinal) return Utf8FromUtf16(id.name);
  if (id.ordinal >= 0x80 && id.ordinal <= 0x85) return kPredefined[id.ordinal - 0x80];
  return {};
}

std::string TextOf(const ResourceId& id) {
  return id.isOrdinal ? "" : Utf8FromUtf16(id.name);
}

RECT ReadRect(ByteReader& reader) {
  // The declarators are evaluated left to right, which keeps the reads in file order; as arguments
  // of one function call they would have no set order. Values 7, 7, 50, 14 give {7, 7, 57, 21},
  // still in dialog units.
  short x = reader.Short(), y = reader.Short(), cx = reader.Short(), cy = reader.Short();
  return RECT{x, y, x + cx, y + cy};
}

// DLGITEMTEMPLATEEX, or DLGITEMTEMPLATE when !extended.
Win32DialogItem ReadItem(ByteReader& reader, bool extended) {
  reader.AlignToDword();
  Win32DialogItem item;
  if (extended) {
    reader.Skip(4);  // help id
    item.exStyle = reader.Dword();
    item.style = reader.Dword();
  } else {
    item.style = reader.Dword();
    item.exStyle = reader.Dword();
  }
  item.rect = ReadRect(reader);
  item.id = extended ? static_cast<int>(reader.Dword()) : reader.Word();
  item.className = ClassNameOf(reader.IdOrName());
  item.text = TextOf(reader.IdOrName());
  reader.Skip(reader.Word());  // creation data
  return item;
}

// DLGTEMPLATEEX (version 1, signature 0xFFFF), or DLGTEMPLATE.
std::optional<Win32DialogTemplate> ParseDialog(const unsigned char* data, std::size_t size) {
  ByteReader reader(data, size);
  unsigned short version = reader.Word();
  bool extended = version == 1 && reader.Word() == 0xFFFF;
  Win32DialogTemplate dialog;
  if (extended) {
    reader.Skip(4);  // help id
    dialog.exStyle = reader.Dword();
    dialog.style = reader.Dword();
  } else {
    // The words read so far were the start of the style field, so reading begins again from the
    // first byte.
    reader = ByteReader(data, size);
    dialog.style = reader.Dword();
    dialog.exStyle = reader.Dword();
  }
  int count = reader.Word();
  dialog.rect = ReadRect(reader);
  reader.IdOrName();  // menu
  dialog.className = ClassNameOf(reader.IdOrName());
  dialog.title = TextOf(reader.IdOrName());
  // The font fields are present only with this style bit; skipping them without it would eat into
  // the first item.
  if (dialog.style & kDsSetFont) {
    reader.Skip(extended ? 6 : 2);  // point size, and weight, italic and character set
    reader.String();                // typeface
  }
  for (int i = 0; i < count; ++i)
    dialog.items.push_back(ReadItem(reader, extended));
  // One check covers all the reads above: a failed reader has been yielding zeros, and whatever
  // was built from them is thrown away here.
  if (!reader.Ok()) return std::nullopt;
  return dialog;
}

}  // namespace

HINSTANCE Win32RegisterModule(const void* resourceData, std::size_t size) {
  if (!resourceData) return nullptr;
  auto resources = ParseResourceFile(static_cast<const unsigned char*>(resourceData), size);
  return resources ? Modules().Add(std::move(*resources)) : nullptr;
}

void Win32UnregisterModule(HINSTANCE instance) {
  Modules().Remove(instance);
}

// Writes *dialog only on success, so after false the caller's object is as it was.
bool Win32LoadDialogTemplate(HINSTANCE instance, LPCSTR name, Win32DialogTemplate* dialog) {
  if (!name) return false;
  std::optional<Resource> resource = Modules().Find(instance, kRtDialog, name);
  if (!resource) return false;
  std::optional<Win32DialogTemplate> parsed = ParseDialog(resource->data, resource->size);
  if (!parsed) return false;
  *dialog = std::move(*parsed);
  return true;
}

// Changes nothing; the answer only tells whether the handle is registered.
BOOL WINAPI DisableThreadLibraryCalls(HMODULE hLibModule) {
  return Modules().Contains(hLibModule) ? TRUE : FALSE;
}

BOOL WINAPI GetModuleHandleExA(DWORD, LPCSTR, HMODULE* phModule) {
  if (phModule != nullptr) *phModule = nullptr;
  return FALSE;
}

int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) return 0;
  std::string text = FindString(hInstance, LOWORD(uID));
  // One byte is kept back for the zero. If the text is the two bytes C3 A9 and the buffer holds 2,
  // count starts at 1, the loop sees the continuation byte A9 and steps back to 0.
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(cchBufferMax - 1));
  // Never cut a UTF-8 sequence in two.
  while (count > 0 && count < text.size() && (text[count] & 0xC0) == 0x80)
    --count;
  std::memcpy(lpBuffer, text.data(), count);
  lpBuffer[count] = '\0';
  return static_cast<int>(count);
}
