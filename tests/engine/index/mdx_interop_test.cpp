// MDX files written by independent software (Free Pascal's TDbf) open, walk and seek here as
// that software built them.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/index/index_engine.h"
#include "engine/table/engine.h"
#include "engine/table/workarea.h"
#include "support/json.h"
#include "support/temp_dir.h"

namespace rotu::engine {
namespace {

using ::rotu::testing::Int;

std::string FixtureDir() {
  return std::string(ROTU_SOURCE_DIR) + "/tests/fixtures/independent";
}

std::string Hex(const uint8_t* bytes, size_t n) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
    out += buf;
  }
  return out;
}

class MdxInteropTest : public ::testing::TestWithParam<std::string> {};

TEST_P(MdxInteropTest, TagsWalkInTheWritersOrderWithItsKeys) {
  const std::string name = GetParam();
  rotu::testing::TempDir dir;
  // Work on copies: opening an index may write its headers back.
  for (const char* ext : {".dbf", ".mdx", ".dbt"}) {
    const std::string from = FixtureDir() + "/" + name + ext;
    if (std::filesystem::exists(from)) std::filesystem::copy_file(from, dir.File(name + ext));
  }
  Engine engine;
  engine.ErrorReportingOff();
  InstallIndexEngine(engine);
  ASSERT_TRUE(USE(engine, dir.File(name + ".dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(SetIndexTo(engine, "")) << engine.LastErrorText();
  const auto tags = rotu::testing::ParseJsonLines(
      rotu::testing::ReadTextFile(FixtureDir() + "/expected/" + name + ".tags.jsonl"));
  ASSERT_FALSE(tags.empty());
  for (const auto& expected : tags) {
    const std::string tag = expected.at("tag").string;
    SCOPED_TRACE(tag);
    ASSERT_TRUE(SetOrderToTag(engine, tag));
    AreaIndex* index = CurrentIndex(engine);
    IndexTag& controlling = *index->controlling();
    EXPECT_EQ(controlling.expression(), expected.at("expression").string);
    EXPECT_EQ(controlling.unique, expected.at("unique").boolean);
    EXPECT_EQ(controlling.descending, expected.at("descending").boolean);
    std::vector<long long> order;
    std::vector<std::string> keys;
    for (GoTop(engine); !dEOF(engine); SKIP(engine, 1)) {
      order.push_back(RecNo(engine));
      keys.push_back(
          Hex(controlling.current_key.data(), static_cast<size_t>(controlling.key_length())));
    }
    std::vector<long long> expected_order;
    for (const auto& n : expected.at("order").array)
      expected_order.push_back(Int(n));
    EXPECT_EQ(order, expected_order);
    if (const auto* hex = expected.Find("keys_hex")) {
      std::vector<std::string> expected_keys;
      for (const auto& k : hex->array)
        expected_keys.push_back(k.string);
      // The keys as TDbf stored them in the leaves, walked in order.
      std::vector<std::string> stored;
      for (GoTop(engine); !dEOF(engine); SKIP(engine, 1)) {
        const PathNode& leaf = controlling.path.back();
        stored.push_back(Hex(ItemKey(leaf.bytes.data(), controlling.item_length(), leaf.item),
                             static_cast<size_t>(controlling.key_length())));
      }
      EXPECT_EQ(stored, expected_keys);
    }
  }
  // Seeks land on the writer's keys: the first record of every tag's order is found by its key.
  ASSERT_TRUE(SetOrderToTag(engine, tags.front().at("tag").string));
  GoTop(engine);
  const int32_t first = RecNo(engine);
  const std::string value(CurrentWorkArea(engine)->typed.Text(1));
  if (CurrentWorkArea(engine)->dbf.fields[0].type == 'C') {
    EXPECT_TRUE(FindExact(engine, value));
    EXPECT_EQ(RecNo(engine), first);
  }
}

// TDbf writes a numeric key's real digit count (2 for 250.00, where this engine writes at least
// 10): equal values are equal keys, so its index checks clean and every value is found.
TEST(MdxInteropNumericTest, KeysOfEqualValueAreEqual) {
  rotu::testing::TempDir dir;
  for (const char* ext : {".dbf", ".mdx"}) {
    const std::string name = std::string("tdbf_mdx_large") + ext;
    std::filesystem::copy_file(FixtureDir() + "/" + name, dir.File(name));
  }
  Engine engine;
  engine.ErrorReportingOff();
  InstallIndexEngine(engine);
  ASSERT_TRUE(USE(engine, dir.File("tdbf_mdx_large.dbf") + " EXCLUSIVE"));
  ASSERT_TRUE(SetIndexTo(engine, "")) << engine.LastErrorText();
  EXPECT_EQ(CheckIndex(engine), std::vector<std::string>{});
  ASSERT_TRUE(SetOrderToTag(engine, "IMPORTE"));
  const int32_t count = RecCount(engine);
  for (int32_t n = 1; n <= count; ++n) {
    std::string value = Peek(engine, 3, n);
    value.erase(0, value.find_first_not_of(' '));
    SCOPED_TRACE(value);
    EXPECT_TRUE(Find(engine, value));
    EXPECT_EQ(Peek(engine, 3, RecNo(engine)).find(value), 9 - value.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Tdbf, MdxInteropTest, ::testing::Values("tdbf_mdx", "tdbf_mdx_large"));

}  // namespace
}  // namespace rotu::engine
