// Writes a GeoPackage from a plain description of its classes and rows, so
// that a test in another language can say what goes in and read back what
// came out.  The description is whitespace-separated tokens:
//
//   class TABLE IDENTIFIER DESCRIPTION_HEX GEOMETRY_TYPE SRS_ID COUNT NAME:TYPE...
//   row CLASS FID TYPE DIMENSIONS POLYGONS RINGS... RUNS SIZES... POSITIONS COORDS...
//       VALUE...   (one per column: n for NULL, i:INTEGER, r:REAL, t:TEXT_HEX)
//   finish CLASS
//
// CLASS is the class's number (0 for the first), TYPE the vpf_geometry_type
// (0 for no geometry), TYPE of a column INTEGER, REAL or TEXT.
//
//   gpkg_fixture_writer [--producers N] [--parts | --shared-parts] [--batch ROWS] [--last-change
//   TIME]
//                       INPUT OUTPUT
//
// With --producers, N threads feed the writer through the feature queue,
// each taking every Nth row of a class; with --parts as well, each thread
// writes its rows of a class into a part of its own, which the writer
// copies in; with --shared-parts, the threads write one part per class.  Exit status 0 written, 1
// the writer failed (the reason on standard error), 2 a bad description.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gpkg/class_part.h"
#include "gpkg/feature_queue.h"
#include "gpkg/writer.h"

namespace {

// Loads a whole description into memory and then drives gpkg::writer with it along one of three
// routes. main() reads the classes with read_fixture(), opens the output and adds every class
// before the first row, keeping the writer's ids in class order. Each route fills row batches
// through add_row() and sends them straight to the writer, through a feature queue, or into class
// parts that the writer imports. A class is finished only once its rows have been handed over. The
// threads share the description and ids without a lock, because nothing changes them by then.
struct value_token {
    // Tells which field below counts: i, r or t. Any other letter, n included, makes add_row()
    // store a null.
    char kind = 'n';
    long long integer = 0;
    double real = 0;
    std::string text;
};

struct fixture_row {
    int64_t fid = 0;
    vpf_geometry_type type = VPF_GEOMETRY_NONE;
    int32_t dimensions = 2;
    std::vector<int32_t> polygon_rings;
    std::vector<int32_t> run_sizes;
    std::vector<double> coords;
    std::vector<value_token> values;

    // The result borrows this row's vectors, so it must not outlive the row or be used after they
    // change.
    vpf_geometry geometry() const {
        vpf_geometry g{};
        g.type = type;
        g.dimensions = dimensions;
        g.coords = coords.data();
        // Coordinates lie one position after another: 6 numbers in 3 dimensions make 2 positions.
        // A row without geometry may give 0 dimensions, which must not reach the division.
        g.position_count = dimensions > 0 ? int32_t(coords.size() / size_t(dimensions)) : 0;
        g.run_sizes = run_sizes.data();
        g.run_count = int32_t(run_sizes.size());
        g.polygon_rings = polygon_rings.empty() ? nullptr : polygon_rings.data();
        g.polygon_count = int32_t(polygon_rings.size());
        return g;
    }
};

struct fixture_class {
    gpkg::class_definition definition;
    std::vector<fixture_row> rows;
};

// Two digits make one byte, so 4869 becomes "Hi". Hex lets a text hold spaces or line breaks,
// which would otherwise split the token. A pair that is no number makes std::stoi throw, and
// main() then exits with 2.
std::string from_hex(const std::string &hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Tries each code against the library's own type_name(), so the spellings accepted here are those
// the library uses.
gpkg::column_geometry geometry_named(const std::string &name) {
    for (int code = 0; code <= 6; ++code)
        if (gpkg::type_name(gpkg::column_geometry(code)) == name)
            return gpkg::column_geometry(code);
    throw std::runtime_error("geometry type " + name);
}

gpkg::sql_type sql_type_named(const std::string &name) {
    if (name == "INTEGER") return gpkg::sql_type::integer;
    if (name == "REAL") return gpkg::sql_type::real;
    if (name == "TEXT") return gpkg::sql_type::text;
    throw std::runtime_error("column type " + name);
}

// Reads a number and then that many items: "2 5 4" gives {5, 4} and "0" an empty list. If the
// number can't be read, count is 0 and the stream stays failed, which read_fixture() notices at
// the end of the line.
template <typename T>
std::vector<T> counted(std::istream &in) {
    size_t count = 0;
    in >> count;
    std::vector<T> values(count);
    for (T &v : values) in >> v;
    return values;
}

// The first letter is the kind and the value starts after the colon, at index 2: i:42 gives 42. At
// the end of the input the kind becomes '?', and the failed stream makes read_fixture() reject the
// description.
value_token read_value(std::istream &in) {
    std::string token;
    in >> token;
    value_token v;
    v.kind = token.empty() ? '?' : token[0];
    if (v.kind == 'i') v.integer = std::stoll(token.substr(2));
    if (v.kind == 'r') v.real = std::strtod(token.c_str() + 2, nullptr);
    if (v.kind == 't') v.text = from_hex(token.substr(2));
    return v;
}

// The description, and the order of its finish lines (all classes are
// finished in class order when none is given).
std::vector<fixture_class> read_fixture(std::istream &in) {
    std::vector<fixture_class> classes;
    std::string word;
    while (in >> word) {
        if (word == "class") {
            fixture_class c;
            std::string type, description;
            in >> c.definition.table_name >> c.definition.identifier >> description >> type >>
                c.definition.srs_id;
            // A token can't be empty, so a lone dash stands for an empty description.
            c.definition.description = from_hex(description == "-" ? "" : description);
            c.definition.geometry_type = geometry_named(type);
            size_t count = 0;
            in >> count;
            for (size_t n = 0; n < count; ++n) {
                std::string column;
                in >> column;
                // NAME:TYPE is cut at the first colon. Without one, npos + 1 wraps to 0 and the
                // whole token is taken as the type too, which sql_type_named() refuses unless it
                // happens to be a type name.
                const size_t colon = column.find(':');
                c.definition.columns.push_back({column.substr(0, colon),
                                                sql_type_named(column.substr(colon + 1)), -1, 'I',
                                                1, gpkg::value_part::scalar});
            }
            classes.push_back(std::move(c));
        } else if (word == "row") {
            size_t index = 0;
            fixture_row row;
            int type = 0;
            in >> index >> row.fid >> type >> row.dimensions;
            row.type = vpf_geometry_type(type);
            row.polygon_rings = counted<int32_t>(in);
            row.run_sizes = counted<int32_t>(in);
            row.coords = counted<double>(in);
            // at() throws for a class number not described yet, so a class line has to come before
            // its rows.
            fixture_class &c = classes.at(index);
            // The class's columns decide how many values are read. Line breaks mean nothing to the
            // stream, so a row with too few values takes its next ones from the following line.
            for (size_t n = 0; n < c.definition.columns.size(); ++n)
                row.values.push_back(read_value(in));
            c.rows.push_back(std::move(row));
        } else if (word == "finish") {
            size_t index = 0;
            in >> index;
        } else {
            throw std::runtime_error("unknown line " + word);
        }
        // One check per line covers all the reads above. Reaching the end of the input right after
        // the last token sets only eofbit, so a final line without a newline still passes.
        if (!in) throw std::runtime_error("description cut short after " + word);
    }
    return classes;
}

// Values must come in the order of the class's columns, since the batch is given no column names.
// A refused geometry is reported with its feature id but not to the caller, which carries on.
// Threads call this at the same time, each with its own batch, so their messages may mix.
void add_row(gpkg::row_batch &batch, const fixture_class &c, const fixture_row &row) {
    batch.begin_row(row.fid);
    for (const value_token &v : row.values) {
        switch (v.kind) {
            case 'i': batch.add_integer(v.integer); break;
            case 'r': batch.add_real(v.real); break;
            case 't': batch.add_text(v.text); break;
            default: batch.add_null(); break;
        }
    }
    const gpkg::result r =
        batch.set_geometry(row.geometry(), c.definition.geometry_type, c.definition.srs_id);
    if (!r.ok())
        std::cerr << "gpkg_fixture_writer: feature " << row.fid << ": " << r.reason() << "\n";
}

// Returns the exit status, so that a caller can report and leave in one statement.
int fail(const std::string &path, const gpkg::result &r) {
    std::cerr << "gpkg_fixture_writer: " << path << ": " << r.reason() << "\n";
    return 1;
}

int write_serial(gpkg::writer &out, const std::vector<fixture_class> &classes,
                 const std::vector<int32_t> &ids, size_t batch_rows, const std::string &path) {
    for (size_t k = 0; k < classes.size(); ++k) {
        gpkg::row_batch batch(ids[k], classes[k].definition.columns.size());
        for (const fixture_row &row : classes[k].rows) {
            add_row(batch, classes[k], row);
            // With batches of 100, a class of 250 rows goes out as 100 and 100 here and 50 after
            // the loop. A batch size of 0 writes after every row.
            if (batch.size() >= batch_rows) {
                if (gpkg::result r = out.write(batch); !r.ok()) return fail(path, r);
                batch.clear();
            }
        }
        // Sends what is left over, and must come before finish_class(). The batch is empty here
        // when the rows divide evenly.
        if (gpkg::result r = out.write(batch); !r.ok()) return fail(path, r);
        if (gpkg::result r = out.finish_class(ids[k]); !r.ok()) return fail(path, r);
    }
    if (gpkg::result r = out.finish(); !r.ok()) return fail(path, r);
    return 0;
}

int write_queued(gpkg::writer &out, const std::vector<fixture_class> &classes,
                 const std::vector<int32_t> &ids, size_t batch_rows, size_t producers,
                 const std::string &path) {
    gpkg::feature_queue queue(out, size_t(1) << 20);
    for (size_t k = 0; k < classes.size(); ++k) {
        std::vector<std::thread> threads;
        for (size_t p = 0; p < producers; ++p) {
            // p is captured by value because the loop goes on changing it. The rest is captured by
            // reference, k among it, so the threads have to be joined before k moves on.
            threads.emplace_back([&, p] {
                gpkg::row_batch batch(ids[k], classes[k].definition.columns.size());
                const std::vector<fixture_row> &rows = classes[k].rows;
                // The rows are dealt out in turn: with 3 producers and 7 rows, the first thread
                // takes rows 0, 3 and 6, the second 1 and 4, the third 2 and 5.
                for (size_t n = p; n < rows.size(); n += producers) {
                    add_row(batch, classes[k], rows[n]);
                    // Unlike write_serial(), this loop never calls clear(), so it relies on push()
                    // to leave the batch empty. When push() returns false the thread gives up its
                    // remaining rows.
                    if (batch.size() >= batch_rows && !queue.push(batch)) return;
                }
                if (!batch.empty()) queue.push(batch);
            });
        }
        // All producers must be done before the class is finished, or a batch could still arrive
        // after its end.
        for (std::thread &t : threads) t.join();
        queue.finish_class(ids[k]);
    }
    // The one result this route checks; a failed push() above only stops its thread.
    if (gpkg::result r = queue.close(); !r.ok()) return fail(path, r);
    return 0;
}

// One part per class that every thread writes (shared), or a part per
// thread and class.
int write_parts(gpkg::writer &out, const std::vector<fixture_class> &classes,
                const std::vector<int32_t> &ids, size_t batch_rows, size_t producers, bool shared,
                const std::string &path) {
    for (size_t k = 0; k < classes.size(); ++k) {
        std::vector<gpkg::class_part> parts(shared ? 1 : producers);
        // Each thread writes only its own slot, so the results need no lock.
        std::vector<gpkg::result> outcomes(producers);
        for (gpkg::class_part &part : parts) outcomes[0] = part.create(path, classes[k].definition);
        if (!outcomes[0].ok()) return fail(path, outcomes[0]);
        std::vector<std::thread> threads;
        for (size_t p = 0; p < producers; ++p) {
            threads.emplace_back([&, p] {
                // When the part is shared, all threads call write() on one object with no lock
                // here, so class_part itself has to cope with concurrent calls.
                gpkg::class_part &part = parts[shared ? 0 : p];
                gpkg::result &r = outcomes[p];
                gpkg::row_batch batch(ids[k], classes[k].definition.columns.size());
                const std::vector<fixture_row> &rows = classes[k].rows;
                for (size_t n = p; r.ok() && n < rows.size(); n += producers) {
                    add_row(batch, classes[k], rows[n]);
                    if (batch.size() >= batch_rows) {
                        r = part.write(batch);
                        batch.clear();
                    }
                }
                // Also reached by a thread that got no rows, which then writes an empty batch.
                if (r.ok()) r = part.write(batch);
            });
        }
        // The outcomes and parts belong to the threads until this point; only after the joins may
        // they be read here.
        for (std::thread &t : threads) t.join();
        for (const gpkg::result &r : outcomes)
            if (!r.ok()) return fail(path, r);
        // A part is finished before it is imported, and parts go in by thread number. With 3
        // producers the writer therefore gets the part with rows 0, 3, 6 first, not the
        // description's order.
        for (gpkg::class_part &part : parts) {
            if (gpkg::result r = part.finish(); !r.ok()) return fail(path, r);
            if (gpkg::result r = out.import_part(ids[k], part); !r.ok()) return fail(path, r);
        }
        if (gpkg::result r = out.finish_class(ids[k]); !r.ok()) return fail(path, r);
    }
    if (gpkg::result r = out.finish(); !r.ok()) return fail(path, r);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    size_t producers = 0, batch_rows = 100;
    bool parts = false, shared_parts = false;
    gpkg::writer_options options;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value falls through to the paths, as does an unknown one, and
        // the count check below usually catches it.
        if (arg == "--producers" && i + 1 < argc)
            producers = std::stoul(argv[++i]);
        else if (arg == "--parts" || arg == "--shared-parts")
            (arg == "--parts" ? parts : shared_parts) = true;
        else if (arg == "--batch" && i + 1 < argc)
            batch_rows = std::stoul(argv[++i]);
        else if (arg == "--last-change" && i + 1 < argc)
            options.last_change = argv[++i];
        else
            paths.push_back(arg);
    }
    if (paths.size() != 2) {
        std::cerr << "usage: gpkg_fixture_writer [--producers N] [--parts | --shared-parts] "
                     "[--batch ROWS] "
                     "[--last-change TIME] INPUT OUTPUT\n";
        return 2;
    }
    std::vector<fixture_class> classes;
    // The description is read to its end before the output is opened, so a bad one leaves an
    // existing output file untouched.
    try {
        std::ifstream in(paths[0]);
        if (!in) throw std::runtime_error("cannot read " + paths[0]);
        classes = read_fixture(in);
    } catch (const std::exception &e) {
        std::cerr << "gpkg_fixture_writer: " << paths[0] << ": " << e.what() << "\n";
        return 2;
    }
    const std::string &path = paths[1];
    gpkg::writer out;
    if (gpkg::result r = out.open(path, options); !r.ok()) return fail(path, r);
    // ids[k] is the writer's id for classes[k]. The routes go through this list and never take a
    // class's number for its id.
    std::vector<int32_t> ids;
    for (const fixture_class &c : classes) {
        int32_t id = -1;
        if (gpkg::result r = out.add_class(c.definition, id); !r.ok()) return fail(path, r);
        ids.push_back(id);
    }
    // Without --producers the rows go in from this thread, and --parts and --shared-parts have no
    // effect.
    if (producers == 0) return write_serial(out, classes, ids, batch_rows, path);
    // If both flags are given, shared parts win, because only shared_parts is passed on.
    if (parts || shared_parts)
        return write_parts(out, classes, ids, batch_rows, producers, shared_parts, path);
    return write_queued(out, classes, ids, batch_rows, producers, path);
}
