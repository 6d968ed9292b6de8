// Record layouts as data: the fields of a fixed-length record, the keys and indexes over them and
// the attributes of a data file. The keyed file services read these descriptions to store,
// clear and order records; they know nothing else about what a record means.
#pragma once

#include <string>
#include <vector>

namespace runtime {

enum class FieldKind { kDecimal, kString };

// One field of a record. A decimal is a signed packed decimal of integer_digits + decimals
// digits in packed_size(digits) bytes; a string is width bytes, blank padded.
struct FieldDef {
  std::string name;
  int offset = 0;
  FieldKind kind = FieldKind::kDecimal;
  int integer_digits = 0;  // decimals only
  int decimals = 0;        // decimals only
  int width = 0;           // strings only

  int digits() const { return integer_digits + decimals; }
  // Bytes the field occupies in the record.
  int size() const;
};

FieldDef decimal_field(std::string name, int offset, int integer_digits, int decimals);
FieldDef string_field(std::string name, int offset, int width);

// A component of a key: a packed decimal in the record. digits counts every digit as stored
// (integer digits plus decimal places); entries compare by numeric value.
struct KeyComponent {
  int offset = 0;
  int digits = 0;
  int decimals = 0;
  bool operator==(const KeyComponent&) const = default;
};

// The component that orders by a decimal field.
KeyComponent component(const FieldDef& field);

// A key (kept current by every add, change and delete) or, with is_index, an index (a snapshot
// that changes only when it is built). A unique key refuses a second record with its value.
struct KeyDef {
  std::string name;
  std::vector<KeyComponent> components;
  bool unique = true;
  bool is_index = false;
};

// A data file: its name (".DAT" is added when the name has no extension), its record length,
// its fields, keys and attributes. create_attribute lets create() make the file; reclaim lets a
// new record take the number of a deleted one (lowest free first); history makes every change of
// a record an entry of the file's history (runtime/files/history.h). The attributes are no part
// of the stored layout.
struct FileDef {
  std::string name;
  int record_length = 0;
  std::vector<FieldDef> fields;
  std::vector<KeyDef> keys;
  bool create_attribute = true;
  bool reclaim = true;
  bool history = false;
};

// Checks that every field and key component lies inside the record, that decimals have 1 to 18
// digits and that every key has at least one component. False with the reason in *why.
bool valid_definition(const FileDef& def, std::string* why);

// A one-line text of everything that fixes the stored form of the file (record length, fields,
// keys with their components and kinds); two layouts are the same when their texts are.
std::string layout_text(const FileDef& def);

}  // namespace runtime
