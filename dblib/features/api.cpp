// The C interface of vpffeature.h over the cursor; no exception crosses it.
#include <memory>
#include <new>
#include <string>

#include "database/tree.h"
#include "feature_cursor.h"
#include "vpffeature.h"

vpfdb_status vpfdb_features_open(vpfdb *db, const vpfdb_feature_class *feature_class,
                                 const vpfdb_selection *selection, vpfdb_features **cursor) {
    // Cleared before any check, so the caller finds NULL after every failure and not a stale
    // pointer.
    if (cursor != nullptr) *cursor = nullptr;
    if (db == nullptr || feature_class == nullptr || cursor == nullptr) {
        // With a NULL db there is nowhere to put a message, and the status alone tells.
        if (db != nullptr) db->error = "vpfdb_features_open: a NULL argument";
        return VPFDB_BAD_ARGUMENT;
    }
    try {
        auto opened = std::make_unique<vpfdb_features>();
        std::string reason;
        // The unique_ptr owns the cursor until release, so a failed open or an exception frees it.
        const vpfdb_status status = opened->open(db, feature_class, selection, reason);
        if (status != VPFDB_OK) {
            db->error = reason;
            return status;
        }
        *cursor = opened.release();
        return VPFDB_OK;
    } catch (const std::bad_alloc &) {
        db->error = "no memory for the feature cursor";
        return VPFDB_NO_MEMORY;
    }
}

vpfdb_status vpfdb_features_next(vpfdb_features *cursor, const vpfdb_feature **feature) {
    if (feature != nullptr) *feature = nullptr;
    if (cursor == nullptr || feature == nullptr) return VPFDB_BAD_ARGUMENT;
    try {
        return cursor->next(*feature);
    } catch (const std::bad_alloc &) {
        *feature = nullptr;
        // next writes through the reference and may have set it before throwing, hence the second
        // reset. No message is stored here; the status is all the caller gets.
        return VPFDB_NO_MEMORY;
    }
}

// The handle is lent: the cursor keeps it, so the caller must not close it.
vpfh_table *vpfdb_features_table(const vpfdb_features *cursor) {
    return cursor != nullptr ? cursor->feature_table.get() : nullptr;
}

int32_t vpfdb_features_damage_count(const vpfdb_features *cursor) {
    return cursor != nullptr ? int32_t(cursor->damage.size()) : 0;
}

// The entry lies in the cursor's own list and must not be used after vpfdb_features_close.
const vpfdb_feature_damage *vpfdb_features_damage_at(const vpfdb_features *cursor, int32_t i) {
    if (cursor == nullptr || i < 0 || i >= int32_t(cursor->damage.size())) return nullptr;
    return &cursor->damage[size_t(i)];
}

void vpfdb_features_close(vpfdb_features *cursor) { delete cursor; }
