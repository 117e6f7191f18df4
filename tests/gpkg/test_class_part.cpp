// Parts of a class copied in by the writer, and the ways that must leave
// no file: a fid in two parts, a part not finished, a queue given up.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"
#include "gpkg/class_part.h"
#include "gpkg/feature_queue.h"

namespace {

// Builds small batches of points, sends them to the writer through parts or a queue, and then
// looks at the directory rather than at a file. Success means the directory is empty once the
// writer, its parts or its queue are gone, so both the output and anything made beside it count.
gpkg::class_definition points_class() {
    gpkg::class_definition d;
    d.table_name = "POINTS";
    d.geometry_type = gpkg::column_geometry::point;
    return d;
}

gpkg::row_batch points(int32_t class_id, int64_t first, int64_t last) {
    gpkg::row_batch batch(class_id, 0);
    const int32_t runs[] = {1};
    // Both ends are included, so 1 to 10 gives ten rows; two ranges that share an end share a fid.
    for (int64_t fid = first; fid <= last; ++fid) {
        const double xy[] = {double(fid), 1};
        batch.begin_row(fid);
        // The geometry only points at xy and runs, so both must live through the call below.
        const vpf_geometry point{VPF_GEOMETRY_POINT, 2, 0, xy, 1, runs, 1, nullptr, 0};
        EXPECT_TRUE(batch.set_geometry(point, gpkg::column_geometry::point, 4326).ok());
    }
    return batch;
}

TEST(ClassPart, AFidInTwoPartsOrAPartNotFinishedLeavesNoFile) {
    fixture::temp_dir dir;
    const std::string path = dir.file("parts.gpkg");
    // Both rounds use the same path, so the second also needs the first to have left nothing in
    // its way.
    for (const bool finish_second : {true, false}) {
        SCOPED_TRACE(finish_second ? "a fid in two parts" : "a part not finished");
        gpkg::writer out;
        int32_t id = -1;
        ASSERT_TRUE(out.open(path).ok());
        ASSERT_TRUE(out.add_class(points_class(), id).ok());
        gpkg::class_part first, second;
        ASSERT_TRUE(first.create(path, points_class()).ok());
        ASSERT_TRUE(second.create(path, points_class()).ok());
        ASSERT_TRUE(first.write(points(id, 1, 10)).ok());
        // Fid 10 is the last row of the first part and the first row of this one.
        ASSERT_TRUE(second.write(points(id, 10, 20)).ok());
        ASSERT_TRUE(first.finish().ok());
        if (finish_second) {
            ASSERT_TRUE(second.finish().ok());
        }
        ASSERT_TRUE(out.import_part(id, first).ok());
        EXPECT_FALSE(out.import_part(id, second).ok());
        // After a refused import the writer must not complete the file, although the first part
        // went in.
        EXPECT_FALSE(out.finish().ok());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ClassPart, AQueueGivenUpWithoutCloseLeavesNoFile) {
    fixture::temp_dir dir;
    {
        gpkg::writer out;
        int32_t id = -1;
        ASSERT_TRUE(out.open(dir.file("queued.gpkg")).ok());
        ASSERT_TRUE(out.add_class(points_class(), id).ok());
        // Declared after the writer it refers to, so it is destroyed first, while the writer still
        // exists.
        gpkg::feature_queue queue(out);
        gpkg::row_batch batch = points(id, 1, 100);
        EXPECT_TRUE(queue.push(batch));
        EXPECT_TRUE(queue.finish_class(id));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
