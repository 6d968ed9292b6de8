// Record layouts: field sizes, the check of a definition and the text that fixes a stored layout.
#include "runtime/record/layout.h"

#include "runtime/record/packed.h"

namespace runtime {

// Describes records as data: the builders fill in field and key descriptions, valid_definition
// checks a whole file definition, and layout_text turns it into comparable text. A field's size is
// its width for a string and the packed size of its digits for a decimal, and the bounds check
// relies on it.
int FieldDef::size() const { return kind == FieldKind::kString ? width : packed_size(digits()); }

FieldDef decimal_field(std::string name, int offset, int integer_digits, int decimals) {
  FieldDef f;
  f.name = std::move(name);
  f.offset = offset;
  f.kind = FieldKind::kDecimal;
  f.integer_digits = integer_digits;
  f.decimals = decimals;
  return f;
}

FieldDef string_field(std::string name, int offset, int width) {
  FieldDef f;
  f.name = std::move(name);
  f.offset = offset;
  f.kind = FieldKind::kString;
  f.width = width;
  return f;
}

// A string field has zero digits, so a component made from one is refused by valid_definition.
KeyComponent component(const FieldDef& field) {
  return KeyComponent{field.offset, field.digits(), field.decimals};
}

// Stops at the first problem found; *why is left alone when the definition passes.
bool valid_definition(const FileDef& def, std::string* why) {
  auto fail = [why](std::string text) {
    *why = std::move(text);
    return false;
  };
  if (def.record_length < 1) return fail("record length must be positive");
  for (const FieldDef& f : def.fields) {
    if (f.kind == FieldKind::kDecimal && (f.digits() < 1 || f.digits() > kMaxDigits)) {
      return fail("field " + f.name + " must have 1 to 18 digits");
    }
    if (f.kind == FieldKind::kString && f.width < 1) return fail("field " + f.name + " has no width");
    // Ending exactly at the record's end is allowed: in a record of 20 bytes, a string of width 5
    // fits at offset 15 but not at 16.
    if (f.offset < 0 || f.offset + f.size() > def.record_length) {
      return fail("field " + f.name + " lies outside the record");
    }
  }
  for (const KeyDef& k : def.keys) {
    if (k.components.empty()) return fail("key " + k.name + " has no components");
    for (const KeyComponent& c : k.components) {
      if (c.digits < 1 || c.digits > kMaxDigits || c.decimals < 0 || c.decimals > c.digits) {
        return fail("a component of key " + k.name + " must have 1 to 18 digits");
      }
      if (c.offset < 0 || c.offset + packed_size(c.digits) > def.record_length) {
        return fail("a component of key " + k.name + " lies outside the record");
      }
    }
  }
  return true;
}

// A record of 20 bytes with a 5.2 decimal at 0, a string of 10 at 4 and a unique key K on the
// decimal gives "record 20; fields 0:D5.2 4:S10; keys K key unique (0:7.2)". Field names are left
// out, so renaming a field keeps the text, while renaming a key or reordering fields changes it.
std::string layout_text(const FileDef& def) {
  std::string t = "record " + std::to_string(def.record_length) + "; fields";
  for (const FieldDef& f : def.fields) {
    t += " " + std::to_string(f.offset) + ":";
    t += f.kind == FieldKind::kString
             ? "S" + std::to_string(f.width)
             : "D" + std::to_string(f.integer_digits) + "." + std::to_string(f.decimals);
  }
  t += "; keys";
  for (const KeyDef& k : def.keys) {
    t += " " + k.name + (k.is_index ? " index" : " key") + (k.unique ? " unique" : " dup") + " (";
    for (size_t i = 0; i < k.components.size(); ++i) {
      const KeyComponent& c = k.components[i];
      t += (i ? "," : "") + std::to_string(c.offset) + ":" + std::to_string(c.digits) + "." +
           std::to_string(c.decimals);
    }
    t += ")";
  }
  return t;
}

}  // namespace runtime
