// Names read from a database: matched in every form discs give them, and
// refused as path components when they could lead out of the tree; and
// directories opened beneath the user's without following a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "database/directory.h"
#include "database/names.h"
#include "fixture.h"

namespace {

using namespace vpfdb_detail;

TEST(DbNames, EveryFormOfANameIsTheSameName) {
    // Case, a final dot, a version suffix of one or more digits and trailing blanks all drop out
    // of the key.
    for (const char *form : {"edg", "EDG", "EDG.", "EDG.;1", "edg;1", "Edg.;12", "EDG  "})
        EXPECT_EQ(name_key(form), "EDG") << form;
    for (const char *form : {"roadl.lft", "ROADL.LFT;1", "ROADL.LFT.", "RoadL.Lft"})
        EXPECT_EQ(name_key(form), "ROADL.LFT") << form;
    // Only digits after ';' are a version suffix.
    EXPECT_EQ(name_key("EDG;X"), "EDG;X");
    EXPECT_FALSE(same_name("EDG", "EDX"));
    // An index is named like its table with the last letter turned to X, after the suffix is gone:
    // EDG gives EDX and ROADL.LFT gives ROADL.LFX.
    EXPECT_EQ(index_key("edg.;1"), "EDX");
    EXPECT_EQ(index_key("ROADL.LFT;1"), "ROADL.LFX");
}

TEST(DbNames, ComponentsThatCouldLeaveTheTreeAreRefused) {
    // Either separator is refused on any platform, and so are control characters. The name with a
    // zero byte is built with its length, since a plain literal would end at that byte.
    for (const std::string &bad :
         std::vector<std::string>{"", ".", "..", "../x", "/etc", "a\\b", "..\\..\\x",
                                  std::string("a\0b", 3), "tab\there", "del\x7f"})
        EXPECT_FALSE(component_fault(bad).empty()) << bad;
    // Only one or two dots alone are special; three are an ordinary name.
    for (const char *good : {"browse", "ROADL.LFT;1", "EDG.", "...", "a b"})
        EXPECT_TRUE(component_fault(good).empty()) << good;
}

TEST(DbNames, TileNamesSplitAtEitherSeparator) {
    EXPECT_EQ(split_tile_name("E\\J\\2").components, (std::vector<std::string>{"E", "J", "2"}));
    // The trailing blank goes but the case stays, unlike in name_key.
    EXPECT_EQ(split_tile_name("e/j/2 ").components, (std::vector<std::string>{"e", "j", "2"}));
    // A separator at the start or doubled would make an empty component. One bad component spoils
    // the whole name, so no components are given.
    for (const char *bad : {"..\\..\\x", "\\etc", "E\\\\J", "", "E\\.\\J"}) {
        const split_name split = split_tile_name(bad);
        EXPECT_FALSE(split.fault.empty()) << bad;
        EXPECT_TRUE(split.components.empty()) << bad;
    }
}

TEST(DbDirectories, FoundByListingInAnyFormAndNeverThroughALink) {
    fixture::temp_dir dir;
    std::filesystem::create_directory(dir.path() / "BROWSE.;1");
    std::filesystem::create_directory(dir.path() / "inside");
    fixture::write_file(dir.path() / "LAT", std::string_view("x"));
    // One link leads out of the tree and the next stays inside it; both must be refused.
    ASSERT_EQ(symlink("/etc", (dir.path() / "out").c_str()), 0);
    ASSERT_EQ(symlink("inside", (dir.path() / "near").c_str()), 0);

    const directory root = directory::open_path(dir.path().string());
    ASSERT_TRUE(root.is_open());
    const std::vector<entry> entries = list_entries(root);
    // Two directories, a file and two links, without the entries for the directory itself and its
    // parent.
    EXPECT_EQ(entries.size(), 5u);
    const entry *browse = find_entry(entries, "browse");
    ASSERT_NE(browse, nullptr);
    // The entry keeps the spelling on disc, which is what open_entry needs.
    EXPECT_EQ(browse->name, "BROWSE.;1");
    EXPECT_EQ(browse->kind, entry_kind::directory);
    EXPECT_TRUE(root.open_entry(browse->name).is_open());
    EXPECT_EQ(find_entry(entries, "lat")->kind, entry_kind::other);
    // The kind is the link's own, not that of the directory it points to.
    EXPECT_EQ(find_entry(entries, "OUT")->kind, entry_kind::link);

    for (const char *link : {"out", "near"}) {
        const directory refused = root.open_entry(link);
        EXPECT_FALSE(refused.is_open()) << link;
        EXPECT_EQ(refused.error(), ELOOP) << link;
    }
    // The error tells a file from a missing name.
    EXPECT_EQ(root.open_entry("LAT").error(), ENOTDIR);
    EXPECT_EQ(root.open_entry("missing").error(), ENOENT);
    for (const char *bad : {"..", "../..", "/etc"})
        EXPECT_FALSE(root.open_entry(bad).is_open()) << bad;
}

TEST(DbDirectories, SeveralMatchesChooseTheSameEntryWhateverTheOrderOnDisc) {
    // Both entries have the same key, so a lookup has to choose between them.
    const std::vector<entry> one{{"edg", "EDG", entry_kind::other},
                                 {"EDG", "EDG", entry_kind::other}};
    const std::vector<entry> other{one[1], one[0]};
    // Neither entry is spelt exactly so; EDG must win in both orders.
    EXPECT_EQ(find_entry(one, "Edg")->name, "EDG");
    EXPECT_EQ(find_entry(other, "Edg")->name, "EDG");
    EXPECT_EQ(find_entry(other, "edg")->name, "edg");  // spelt exactly so
    EXPECT_EQ(find_entry(one, "FAC"), nullptr);
}

}  // namespace
