// The feature tables' names: the class alone, or library and coverage
// before it where the class's name repeats (compared without case) or is
// one the standard or SQLite keeps for itself.
#include <gtest/gtest.h>

#include "gpkg/table_names.h"

namespace {

using gpkg::class_path;

TEST(TableNames, ClassNamesAreQualifiedOnlyWhereTheyRepeat) {
    const struct {
        const char *what;
        std::vector<class_path> classes;
        std::vector<std::string> names;
    } cases[] = {
        {"unique names stay as they are",
         {{"NOAMER", "TRANS", "ROADL"}, {"NOAMER", "HYDRO", "LAKEA"}},
         {"ROADL", "LAKEA"}},
        {"a name in two libraries",
         {{"NOAMER", "TRANS", "ROADL"},
          {"EURNASIA", "TRANS", "ROADL"},
          {"NOAMER", "POP", "BUILTUPA"}},
         {"NOAMER_TRANS_ROADL", "EURNASIA_TRANS_ROADL", "BUILTUPA"}},
        {"names that differ in case only repeat",
         {{"LIB", "TRANS", "roadl"}, {"LIB", "TRANS2", "ROADL"}},
         {"LIB_TRANS_roadl", "LIB_TRANS2_ROADL"}},
        {"even the qualified names repeat: numbered from the second",
         {{"LIB", "COV", "ROADL"}, {"lib", "cov", "roadl"}, {"LIB", "COV", "ROADL"}},
         {"LIB_COV_ROADL", "lib_cov_roadl_2", "LIB_COV_ROADL_3"}},
        {"reserved prefixes",
         {{"LIB", "COV", "gpkg_contents"}, {"LIB", "COV", "RTREE_X"}, {"LIB", "COV", "sqlite_a"}},
         {"LIB_COV_gpkg_contents", "LIB_COV_RTREE_X", "LIB_COV_sqlite_a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(gpkg::table_names(c.classes), c.names);
    }
}

}  // namespace
