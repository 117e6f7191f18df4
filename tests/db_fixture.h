// A byte-by-byte builder of VPF databases for the tests: tables of the
// database's header kinds written from their columns and rows (with an
// index file when their rows vary in length), in either byte order and
// under any form of their names, independent of the library's writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "fixture.h"

namespace db_fixture {

// One column: its type letter, its count (-1 variable) and the value
// description table its header names ("-" for none).
struct column {
    std::string name;
    char type;
    // Defaults to 1, so {"ID", 'I'} is enough for a single number. For a text column this is the
    // width in characters.
    int32_t count = 1;
    std::string value_table = "-";
};

// A cell: null (std::monostate), a text, an integer or a real number.
using cell = std::variant<std::monostate, std::string, int64_t, double>;

// How names are written: as given, lower case, or upper case with the ISO
// 9660 version suffix and a '.' for a name without an extension.
enum class name_form { lower, upper, iso9660 };

// Case is changed for files and directories alike, but only a file gets the ISO 9660 additions.
// Under iso9660 "dht" becomes "DHT.;1" and "int.vdt" becomes "INT.VDT;1", while the directory
// "trans" becomes just "TRANS".
inline std::string form_name(std::string name, name_form form, bool is_directory = false) {
    for (char &c : name)
        c = char(form == name_form::lower ? std::tolower(static_cast<unsigned char>(c))
                                          : std::toupper(static_cast<unsigned char>(c)));
    if (form != name_form::iso9660 || is_directory) return name;
    if (name.find('.') == std::string::npos) name += '.';
    return name + ";1";
}

// The index file's name for a table's file name: its last character before
// any version suffix made 'x' (or 'X' after an upper-case letter).
inline std::string index_name(const std::string &file) {
    // Works on the name as it stands on disk, after form_name: "lakea.aft" gives "lakea.afx" and
    // "EDG.;1" gives "EDX.;1". Something must remain once suffix and dot are taken off, since
    // back() needs a character.
    std::string base = file, suffix;
    if (const size_t semicolon = base.rfind(';'); semicolon != std::string::npos) {
        suffix = base.substr(semicolon);
        base.resize(semicolon);
    }
    const bool dot = !base.empty() && base.back() == '.';
    // The bare dot that form_name adds is set aside first, or it would be replaced in place of the
    // name's last letter. It goes back in front of the version suffix.
    if (dot) base.pop_back();
    const char last = base.back();
    base.back() = last >= 'A' && last <= 'Z' ? 'X' : 'x';
    return base + (dot ? "." : "") + suffix;
}

// Collects columns and rows in memory and turns them into bytes only in write. Because of that,
// one table can be written several times, under different names or into different directories, and
// the byte order can be chosen before or after the rows are added.
class table {
public:
    table(std::string description, std::vector<column> columns, std::string narrative = "-")
        : description_(std::move(description)),
          narrative_(std::move(narrative)),
          columns_(std::move(columns)) {}

    // Cells belong to columns by position. A row shorter than the columns is accepted and write
    // fills the rest with nulls; cells past the last column are not written. Returns the table so
    // that calls can be chained.
    table &row(std::vector<cell> cells) {
        rows_.push_back(std::move(cells));
        return *this;
    }
    // Sets both the letter that opens the header text and the order handed to the byte builder and
    // the index, so the three agree.
    table &msb_first(bool msb = true) {
        msb_ = msb;
        return *this;
    }

    // One variable column is enough to make row lengths differ, and write then adds an index file.
    bool fixed_length() const {
        for (const column &c : columns_)
            if (c.count < 0) return false;
        return true;
    }

    // Each column becomes one definition ending in a colon, with its own name repeated as its
    // description. {"ID", 'I'} gives "ID=I,1,P,ID,-,-,-,:" and {"TEXT", 'T', -1} gives
    // "TEXT=T,*,N,TEXT,-,-,-,:". Only a column named exactly "ID" is marked P; the others are
    // marked N.
    std::string header_text() const {
        std::string text =
            std::string(msb_ ? "M" : "L") + ";" + description_ + ";" + narrative_ + ";";
        for (const column &c : columns_) {
            text += c.name + "=" + c.type + "," + (c.count < 0 ? "*" : std::to_string(c.count)) +
                    "," + (c.name == "ID" ? "P" : "N") + "," + c.name + "," + c.value_table +
                    ",-,-,:";
        }
        return text + ";";
    }

    // Writes dir/file, and its index beside it when the rows vary.
    void write(const std::filesystem::path &dir, const std::string &file) const {
        fixture::bytes content = fixture::table_start(header_text(), msb_);
        // The first row begins where the header ends, so this size must be taken before any row is
        // added. The index is built from it together with the row lengths.
        const int32_t first = int32_t(content.size());
        std::vector<int32_t> lengths;
        for (const std::vector<cell> &cells : rows_) {
            // A row's length is measured from the bytes put has added, so the index follows
            // whatever put stores and needs no length rules of its own.
            const size_t before = content.size();
            for (size_t i = 0; i < columns_.size(); ++i)
                put(content, columns_[i], i < cells.size() ? cells[i] : cell{});
            lengths.push_back(int32_t(content.size() - before));
        }
        fixture::write_file(dir / file, content.data());
        if (!fixed_length())
            fixture::write_file(dir / index_name(file), fixture::index_for(lengths, first, msb_));
    }

private:
    // Appends one cell in its column's stored form. Text and dates return early; numbers go on to
    // the loop at the end.
    static void put(fixture::bytes &out, const column &c, const cell &value) {
        // A variable column of numbers is stored with exactly one element, since a cell holds a
        // single value.
        const int32_t count = c.count < 0 ? 1 : c.count;
        switch (c.type) {
            case 'T': {
                // A cell that is not a text becomes blanks across a fixed column, or an empty text
                // in a variable one.
                std::string text = std::holds_alternative<std::string>(value)
                                       ? std::get<std::string>(value)
                                       : std::string(c.count < 0 ? 0 : size_t(count), ' ');
                // A variable text is preceded by its length and kept whole. A fixed one is padded
                // or cut to the column's width: "MSL" in a column of 15 gets 12 blanks, and a
                // library name of ten characters in a column of 8 loses its last two.
                if (c.count < 0)
                    out.i32(int32_t(text.size()));
                else
                    text.resize(size_t(count), ' ');
                out.text(text);
                return;
            }
            case 'D': {
                std::string date = std::holds_alternative<std::string>(value)
                                       ? std::get<std::string>(value)
                                       : std::string();
                // A date takes 20 characters whatever the column's count says: "20240101" gets 12
                // blanks, and a null or empty one is all blanks.
                date.resize(20, ' ');
                out.text(date);
                return;
            }
            default: break;
        }
        // The element count, matching the single element the loop below writes.
        if (c.count < 0) out.i32(1);
        // A fixed column of several numbers gets the same cell repeated in every element.
        for (int32_t i = 0; i < count; ++i) {
            const bool null = std::holds_alternative<std::monostate>(value);
            // Integers pass through double, which holds every 32-bit value exactly, so the casts
            // below lose nothing for values within the column's range.
            const double number = std::holds_alternative<int64_t>(value)
                                      ? double(std::get<int64_t>(value))
                                  : std::holds_alternative<double>(value) ? std::get<double>(value)
                                                                          : 0;
            switch (c.type) {
                // Null is one above the type's lowest value, here and for S. An integer cell
                // holding that same number produces the same bytes as a null.
                case 'I': out.i32(null ? -2147483647 : int32_t(number)); break;
                case 'S': out.i16(null ? int16_t(-32767) : int16_t(number)); break;
                case 'F': null ? out.raw({0xFF, 0xFF, 0xFF, 0x7F}) : out.f32(float(number)); break;
                case 'R': out.f64(number); break;
                default: break;
            }
        }
    }

    std::string description_, narrative_;
    std::vector<column> columns_;
    // Kept as cells, not bytes, because the byte order may still change until write is called.
    std::vector<std::vector<cell>> rows_;
    bool msb_ = false;
};

// The header tables of each level, with the columns products give them.
inline table dht(const std::string &name, const std::string &description) {
    // The row must list its cells in the order of the columns above it. Name and description are
    // cut to 8 and 100 characters, and the empty downgrade date is stored as 20 blanks.
    return table("Database Header Table", {{"ID", 'I'},
                                           {"VPF_VERSION", 'T', 10},
                                           {"DATABASE_NAME", 'T', 8},
                                           {"DATABASE_DESC", 'T', 100},
                                           {"MEDIA_STANDARD", 'T', 20},
                                           {"ORIGINATOR", 'T', 50},
                                           {"ADDRESSEE", 'T', 100},
                                           {"MEDIA_VOLUMES", 'I'},
                                           {"SEQ_NUMBERS", 'I'},
                                           {"NUM_DATA_SETS", 'I'},
                                           {"SECURITY_CLASS", 'T', 1},
                                           {"DOWNGRADING", 'T', 3},
                                           {"DOWNGRADE_DATE", 'D'},
                                           {"RELEASABILITY", 'T', 20}})
        .row({int64_t(1), "2228-D", name, description, "ISO 9660", "Tests", "Anyone", int64_t(1),
              int64_t(1), int64_t(1), "U", "N", "", "UNLIMITED"});
}

struct library_row {
    std::string name;
    // Given as doubles but stored in F columns, so a reader gets the nearest float; a value such
    // as 0.1 does not come back exactly.
    double xmin, ymin, xmax, ymax;
};

inline table lat(const std::vector<library_row> &libraries) {
    table t("Library Attribute Table", {{"ID", 'I'},
                                        {"LIBRARY_NAME", 'T', 8},
                                        {"XMIN", 'F'},
                                        {"YMIN", 'F'},
                                        {"XMAX", 'F'},
                                        {"YMAX", 'F'}});
    // Ids count from 1 in the order of the vector, so a row's id is its position plus one. The
    // other list builders below number their rows the same way.
    int64_t id = 1;
    for (const library_row &l : libraries) t.row({id++, l.name, l.xmin, l.ymin, l.xmax, l.ymax});
    return t;
}

inline table lht(const std::string &name, const std::string &description) {
    return table("Library Header Table", {{"ID", 'I'},
                                          {"PRODUCT_TYPE", 'T', 12},
                                          {"LIBRARY_NAME", 'T', 8},
                                          {"DESCRIPTION", 'T', 100},
                                          {"DATA_STRUCT_CODE", 'T', 1},
                                          {"SCALE", 'I'},
                                          {"SOURCE_SERIES", 'T', 15},
                                          {"SOURCE_ID", 'T', 30},
                                          {"SOURCE_EDITION", 'T', 20},
                                          {"SOURCE_NAME", 'T', 100},
                                          {"SOURCE_DATE", 'D'},
                                          {"SECURITY_CLASS", 'T', 1},
                                          {"DOWNGRADING", 'T', 3},
                                          {"DOWNGRADING_DATE", 'D'},
                                          {"RELEASABILITY", 'T', 20}})
        .row({int64_t(1), "VPFTEST", name, description, "3", int64_t(250000), "-", "-", "1", "-",
              "20240101", "U", "N", "", "UNLIMITED"});
}

// The three parameters are those a test may want to vary, and each is cut or padded to three
// characters. The datum changes only GEO_DATUM_CODE; the ellipsoid and the datum name stay "WGS
// 84".
inline table grt(const std::string &data_type = "GEO", const std::string &units = "DEC",
                 const std::string &datum = "WGE") {
    return table("Geographic Reference Table", {{"ID", 'I'},
                                                {"DATA_TYPE", 'T', 3},
                                                {"UNITS", 'T', 3},
                                                {"ELLIPSOID", 'T', 15},
                                                {"ELLIPSOID_DETAIL", 'T', 50},
                                                {"VERT_DATUM_REF", 'T', 15},
                                                {"VERT_DATUM_CODE", 'T', 3},
                                                {"SOUND_DATUM_NAME", 'T', 15},
                                                {"SOUND_DATUM_CODE", 'T', 3},
                                                {"GEO_DATUM_NAME", 'T', 15},
                                                {"GEO_DATUM_CODE", 'T', 3},
                                                {"PROJECTION_NAME", 'T', 20}})
        .row({int64_t(1), data_type, units, "WGS 84", "A=6378137", "MSL", "015", "N/A", "N/A",
              "WGS 84", datum, "Decimal degrees"});
}

struct coverage_row {
    std::string name, description;
    // Stored in an S column, so it has to fit 16 bits.
    int64_t level;
};

inline table cat(const std::vector<coverage_row> &coverages) {
    table t("Coverage Attribute Table",
            {{"ID", 'I'}, {"COVERAGE_NAME", 'T', 8}, {"DESCRIPTION", 'T', 50}, {"LEVEL", 'S'}});
    int64_t id = 1;
    for (const coverage_row &c : coverages) t.row({id++, c.name, c.description, c.level});
    return t;
}

struct relation {
    std::string feature_class, table1, key1, table2, key2;
};

// Each relation both ways; the key columns named as either product does.
inline table fcs(const std::vector<relation> &relations, bool foreign_primary_naming = false) {
    // The flag renames the two key columns and leaves their positions alone, so the same rows
    // serve both namings.
    table t("Feature Class Schema",
            {{"ID", 'I'},
             {"FEATURE_CLASS", 'T', 8},
             {"TABLE1", 'T', 12},
             {foreign_primary_naming ? "FOREIGN_KEY" : "TABLE1_KEY", 'T', 16},
             {"TABLE2", 'T', 12},
             {foreign_primary_naming ? "PRIMARY_KEY" : "TABLE2_KEY", 'T', 16}});
    int64_t id = 1;
    // Every relation takes two ids: the first gets 1 and 2, the second 3 and 4. In the reverse row
    // each key moves along with its table.
    for (const relation &r : relations) {
        t.row({id++, r.feature_class, r.table1, r.key1, r.table2, r.key2});
        t.row({id++, r.feature_class, r.table2, r.key2, r.table1, r.key1});
    }
    return t;
}

struct class_row {
    // The type is stored in a single character; anything after the first is dropped.
    std::string name, type, description;
};

inline table fca(const std::vector<class_row> &classes) {
    table t("Feature Class Attribute Table",
            {{"ID", 'I'}, {"FCLASS", 'T', 8}, {"TYPE", 'T', 1}, {"DESCR", 'T', 50}});
    int64_t id = 1;
    for (const class_row &c : classes) t.row({id++, c.name, c.type, c.description});
    return t;
}

struct value_row {
    std::string table, attribute;
    // Must suit the table it goes into: an int64_t for the integer table, a text for the character
    // one. put turns a text in an S column into 0 and a number in a T column into blanks.
    cell value;
    std::string description;
};

// INT.VDT with an integer VALUE, CHAR.VDT with a text one.
inline table vdt(bool integer, const std::vector<value_row> &values) {
    // Both kinds share one layout apart from VALUE, which is one 16-bit number or eight
    // characters.
    table t(integer ? "Integer Value Description Table" : "Character Value Description Table",
            {{"ID", 'I'},
             {"TABLE", 'T', 12},
             {"ATTRIBUTE", 'T', 16},
             {"VALUE", integer ? 'S' : 'T', integer ? 1 : 8},
             {"DESCRIPTION", 'T', 50}});
    int64_t id = 1;
    for (const value_row &v : values) t.row({id++, v.table, v.attribute, v.value, v.description});
    return t;
}

inline table narrative(const std::vector<std::string> &lines) {
    // The variable TEXT column makes write add an index file. The line "abc" gives a row of 11
    // bytes: 4 for the id, 4 for the length and 3 for the text.
    table t("Narrative", {{"ID", 'I'}, {"TEXT", 'T', -1}});
    int64_t id = 1;
    for (const std::string &line : lines) t.row({id++, line});
    return t;
}

struct tile_row {
    std::string name;
    // The id of the tile's face. As fbr numbers its boxes from 1, face 2 goes with the second box
    // given there.
    int64_t face;
};

inline table tileref_aft(const std::vector<tile_row> &tiles) {
    table t("Tile Reference Area Feature Table",
            {{"ID", 'I'}, {"TILE_NAME", 'T', 8}, {"FAC_ID", 'I'}});
    int64_t id = 1;
    // The tile's own id comes from its position and is separate from its face id, so the two may
    // differ.
    for (const tile_row &r : tiles) t.row({id++, r.name, r.face});
    return t;
}

// Each box must hold at least four numbers, in the order xmin, ymin, xmax, ymax; they are read
// without a bounds check.
inline table fbr(const std::vector<std::vector<double>> &boxes) {
    table t("Face Bounding Rectangle Table",
            {{"ID", 'I'}, {"XMIN", 'F'}, {"YMIN", 'F'}, {"XMAX", 'F'}, {"YMAX", 'F'}});
    int64_t id = 1;
    for (const std::vector<double> &b : boxes) t.row({id++, b[0], b[1], b[2], b[3]});
    return t;
}

}  // namespace db_fixture
