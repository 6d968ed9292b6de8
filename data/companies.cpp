// The layout, record buffer and key of COMPANY.DAT. The layout is built before the file and the
// file before its fields, in the order they are written in this one file.
#include "data/companies.h"

namespace data {
namespace {

const runtime::FieldDef kCode = runtime::decimal_field("CODE", 0, 3, 0);
const runtime::FieldDef kName = runtime::string_field("NAME", 2, 30);
const runtime::FieldDef kDirectory = runtime::string_field("DIRECTORY", 32, 64);

const runtime::FileDef kCompanies{
    "COMPANY",
    96,
    {kCode, kName, kDirectory},
    {runtime::KeyDef{"CODE_KEY", {runtime::component(kCode)}, true, false}}};

}  // namespace

const runtime::FileDef& companies_layout() { return kCompanies; }

}  // namespace data

namespace CMP {
runtime::KeyedFile FILE(data::kCompanies);
runtime::DecimalField CODE(FILE.buffer(), data::kCode);
runtime::StringField NAME(FILE.buffer(), data::kName);
runtime::StringField DIRECTORY(FILE.buffer(), data::kDirectory);
runtime::Key CODE_KEY(FILE, 0);
}  // namespace CMP
