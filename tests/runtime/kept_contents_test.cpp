// Contents kept with a keyed file: SHA-256 as the standard's examples give it, however the bytes
// are handed over; a content kept once under its hash however often it is kept, inside bulk work
// only and whole with it; read back only when its bytes are still those its name says, and
// damage found by verify_contents and by a read.
#include "runtime/files/kept_contents.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "runtime/files/sha256.h"
#include "tests/runtime/file_fixture.h"

namespace runtime::testing {
namespace {

TEST(Sha256, GivesTheStandardsExamplesHoweverTheBytesArrive) {
  const struct {
    std::string bytes;
    const char* hex;
  } kCases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
       "lmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes.substr(0, 20));
    EXPECT_EQ(sha256_hex(c.bytes), c.hex);
    // The same bytes in pieces of every awkward size give the same hash.
    for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u}) {
      Sha256 hash;
      for (size_t at = 0; at < c.bytes.size(); at += piece) {
        hash.add(std::string_view(c.bytes).substr(at, piece));
      }
      std::string hex;
      for (uint8_t b : hash.finish()) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
      }
      EXPECT_EQ(hex, c.hex) << "pieces of " << piece;
    }
  }
}

class KeptContentsTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(KeptContentsTest, AContentIsKeptOnceUnderItsHashAndOnlyInBulkWork) {
  Items items;
  const std::string pdf = "%PDF-1.4 a receipt\n" + std::string(70000, '\x01');
  // Outside bulk work nothing is written.
  EXPECT_EQ(keep_content(items.file, pdf), "");
  EXPECT_EQ(errorcode(), kRecordNotAvailable);
  EXPECT_TRUE(kept_contents(items.file).empty());
  EXPECT_EQ(errorcode(), 0) << "a file that keeps none is no error";

  begin_bulk(items.file);
  ASSERT_EQ(items.add_item(1), 0);
  const std::string name = keep_content(items.file, pdf);
  EXPECT_EQ(name, sha256_hex(pdf));
  EXPECT_EQ(keep_content(items.file, pdf), name);  // kept already: nothing more written
  EXPECT_EQ(errorcode(), 0);
  EXPECT_EQ(keep_content(items.file, "png"), sha256_hex("png"));
  commit_bulk(items.file);
  ASSERT_EQ(errorcode(), 0) << last_error_detail();

  close(items.file);
  open_read_only(items.file);
  const std::vector<KeptContent> kept = kept_contents(items.file);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(content_size(items.file, name), static_cast<int64_t>(pdf.size()));
  std::string bytes;
  EXPECT_TRUE(read_content(items.file, name, &bytes));
  EXPECT_EQ(bytes, pdf);
  EXPECT_FALSE(read_content(items.file, sha256_hex("never kept"), &bytes));
  EXPECT_EQ(errorcode(), kRecordNotFound);
  EXPECT_EQ(content_size(items.file, sha256_hex("never kept")), -1);
  EXPECT_EQ(errorcode(), kRecordNotFound);
  // Reading only, nothing is kept.
  EXPECT_EQ(keep_content(items.file, "more"), "");
  EXPECT_EQ(errorcode(), kAccessDenied);

  // A rolled-back bulk work leaves nothing of its contents.
  close(items.file);
  open(items.file);
  begin_bulk(items.file);
  keep_content(items.file, "dropped");
  forget_content(items.file, name);
  rollback_bulk(items.file);
  EXPECT_EQ(kept_contents(items.file).size(), 2u);
  EXPECT_EQ(content_size(items.file, sha256_hex("dropped")), -1);

  begin_bulk(items.file);
  forget_content(items.file, name);
  EXPECT_EQ(errorcode(), 0) << last_error_detail();
  commit_bulk(items.file);
  EXPECT_EQ(kept_contents(items.file).size(), 1u);
  EXPECT_EQ(verify_contents(items.file, [](const std::string& line) { ADD_FAILURE() << line; }), 0);
}

TEST_F(KeptContentsTest, BytesChangedInTheFileAreFoundAndNeverHandedOnAsSound) {
  Items items;
  begin_bulk(items.file);
  const std::string good = keep_content(items.file, "a sound receipt");
  const std::string hurt = keep_content(items.file, "a receipt that will be hurt");
  commit_bulk(items.file);
  close(items.file);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open("ITEMS.DAT", &db), SQLITE_OK);
  const std::string sql =
      "UPDATE contents SET data = CAST('a receipt that will be hurX' AS BLOB) WHERE name = '" +
      hurt + "'";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  open_read_only(items.file);
  std::string bytes;
  EXPECT_TRUE(read_content(items.file, good, &bytes));
  EXPECT_FALSE(read_content(items.file, hurt, &bytes));
  EXPECT_EQ(errorcode(), kInvalidDataFile);
  EXPECT_NE(last_error_detail().find("damaged"), std::string::npos) << last_error_detail();
  std::vector<std::string> problems;
  int64_t last_done = -1, last_total = -1;
  EXPECT_EQ(verify_contents(
                items.file, [&](const std::string& line) { problems.push_back(line); },
                [&](int64_t done, int64_t total) {
                  last_done = done;
                  last_total = total;
                }),
            1);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(hurt), std::string::npos) << problems[0];
  EXPECT_EQ(last_done, last_total);
}

}  // namespace
}  // namespace runtime::testing
