// Feature classes from the rows of a feature class schema: the feature,
// join and primitive tables and the key columns, each relation listed both
// ways as products do, and relations that close a circle found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/class_schema.h"

namespace {

using namespace vpfdb_detail;

// Each relation as the schema lists it: forward, then back.
std::vector<schema_row> both_ways(const std::vector<schema_row> &forward) {
    std::vector<schema_row> rows;
    for (const schema_row &row : forward) {
        rows.push_back(row);
        // The back row swaps the two table and key pairs but keeps the class, so each relation
        // given becomes two neighbouring rows.
        rows.push_back({0, row.feature_class, row.table2, row.key2, row.table1, row.key1});
    }
    // Rows are numbered from 1 in their final order, over the zeros the tests write: six relations
    // give rows 1 to 12.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].row = int32_t(i + 1);
    return rows;
}

TEST(DbClassSchema, TablesAndKeysOfEachKindOfClass) {
    const std::vector<schema_row> rows = both_ways({
        {0, "ROADL", "ROADL.LFT", "ID", "ROADL.LJT", "LFT_ID"},
        {0, "ROADL", "ROADL.LJT", "EDG_ID", "EDG", "ID"},
        {0, "LAKEA", "LAKEA.AFT", "FAC_ID", "FAC", "ID"},
        {0, "TOWNP", "EDG", "ID", "TOWNP.PFT", "END_ID"},  // listed back first
        {0, "PLACEC", "PLACEC.CFT", "ID", "PLACEC.CJT", "CFT_ID"},
        {0, "PLACEC", "PLACEC.CJT", "PFT_ID", "TOWNP.PFT", "ID"},
    });
    const std::vector<class_plan> plans = plan_classes(rows);
    // The plans follow the order in which the classes first appear in the rows, and the indexes
    // below rely on that.
    ASSERT_EQ(plans.size(), 4u);

    EXPECT_EQ(plans[0].name, "ROADL");
    EXPECT_EQ(plans[0].type, 'L');
    EXPECT_EQ(plans[0].feature_table, "ROADL.LFT");
    EXPECT_EQ(plans[0].join_table, "ROADL.LJT");
    EXPECT_EQ(plans[0].primitives, std::vector<std::string>{"EDG"});
    // With a join table the key to the primitives is the join table's column; LAKEA, which has
    // none, uses a column of its feature table.
    EXPECT_EQ(plans[0].primitive_key, "EDG_ID");
    EXPECT_EQ(plans[0].join_feature_key, "LFT_ID");
    // Two relations, each counted forward and back.
    EXPECT_EQ(plans[0].rows.size(), 4u);

    EXPECT_EQ(plans[1].type, 'A');
    EXPECT_EQ(plans[1].primitive_key, "FAC_ID");
    EXPECT_TRUE(plans[1].join_table.empty());

    EXPECT_EQ(plans[2].feature_table, "TOWNP.PFT");
    // END_ID is the feature table's side of the relation, although TOWNP.PFT stands second in the
    // given row.
    EXPECT_EQ(plans[2].primitive_key, "END_ID");

    // A complex class is made of its component feature tables.
    EXPECT_EQ(plans[3].type, 'C');
    EXPECT_EQ(plans[3].feature_table, "PLACEC.CFT");
    EXPECT_EQ(plans[3].primitives, std::vector<std::string>{"TOWNP.PFT"});
    // A relation and its back row lead A to B and B to A, which must not count as a circle.
    for (const class_plan &plan : plans) EXPECT_TRUE(plan.circle.empty()) << plan.name;
}

TEST(DbClassSchema, RelationsThatPointInACircleAreFound) {
    // Three circles: one through EDG hidden among back rows, a table related to itself, and three
    // tables joined one way only.
    const std::vector<std::vector<schema_row>> cases = {
        both_ways({{0, "A", "A.LFT", "ID", "A.LJT", "LFT_ID"},
                   {0, "A", "A.LJT", "EDG_ID", "EDG", "ID"},
                   {0, "A", "EDG", "ID", "A.LFT", "EDG_ID"}}),
        {{1, "A", "A.LFT", "ID", "A.LFT", "ID"}},
        {{1, "A", "A.LFT", "X", "B.LJT", "Y"},
         {2, "A", "B.LJT", "Y", "C.LJT", "Z"},
         {3, "A", "C.LJT", "Z", "A.LFT", "X"}},
    };
    for (const std::vector<schema_row> &rows : cases) {
        const std::vector<class_plan> plans = plan_classes(rows);
        ASSERT_EQ(plans.size(), 1u);
        EXPECT_NE(plans[0].circle.find("A.LFT"), std::string::npos) << plans[0].circle;
    }
}

TEST(DbClassSchema, TableKindsByExtension) {
    EXPECT_EQ(kind_of_table("ROADL.LFT"), table_kind::feature);
    EXPECT_EQ(kind_of_table("ROADL.LJT"), table_kind::join);
    EXPECT_EQ(kind_of_table("EDG"), table_kind::primitive);
    // An extension that is not known counts as a primitive table, as does no extension.
    EXPECT_EQ(kind_of_table("X.QFT"), table_kind::primitive);
    EXPECT_EQ(type_of_feature_table("T.TFT"), 'T');
    EXPECT_EQ(type_of_feature_table("EDG"), 0);
}

}  // namespace
