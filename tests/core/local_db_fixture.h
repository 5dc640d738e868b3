// A per-user database for one test: a real file in a temporary folder, made
// from the shipped schema (data/kelolocal.sql).
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "core/local_db.h"
#include "tests/support/temp_dir.h"

class LocalDbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string schema = kelo_test::ReadFileBytes(KELO_SOURCE_DIR "/data/kelolocal.sql");
        ASSERT_FALSE(schema.empty());
        db = std::make_unique<CLocalDb>(dir.Win("kelolocal.sqlite"));
        ASSERT_TRUE(db->IsOpen());
        ASSERT_TRUE(db->Access().Exec(schema));
        // The tests own their tables' rows; no flush to disk per statement,
        // since they write many.
        ASSERT_TRUE(db->Access().Exec("delete from sys_loc_Pattern; pragma synchronous = off"));
    }
    void TearDown() override
    {
        // Every operation finalizes what it prepared.
        EXPECT_EQ(sqlite3_next_stmt(db->Access().Connection(), nullptr), nullptr);
    }

    int Count(const char* table) { return db->Access().GetTableRowCount(std::string("select * from ") + table); }

    kelo_test::TempDir dir;
    std::unique_ptr<CLocalDb> db;
};
