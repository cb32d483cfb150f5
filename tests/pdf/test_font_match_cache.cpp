#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "fonts/font_match_cache_p.h"

namespace tp::fonts {
namespace {

namespace fs = std::filesystem;

// A cache made from a "font" in a folder of its own and a path that is not there yet (as a
// user's configuration that has not been written).
class FontMatchCacheTest : public ::testing::Test {
  public:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tp-font-matches-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "fonts");
        Put(Font(), "outlines");
        cachePath_ = (dir_ / "cache" / "font-matches").string();
        FontMatchCache cache = FontMatchCache::Read(cachePath_, kEnvironment);
        cache.Add(kKey, {Font(), 2}, {Font(), (dir_ / "fonts").string(), UserConf()});
        ASSERT_TRUE(cache.Write(cachePath_));
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Font() const { return (dir_ / "fonts" / "face.ttf").string(); }
    std::string UserConf() const { return (dir_ / "fonts.conf").string(); }

    static constexpr const char* kEnvironment = "fontconfig 21400 LANG=C.UTF-8";
    const MatchKey kKey{"Arial", 700, false};
    fs::path dir_;
    std::string cachePath_;
};

TEST_F(FontMatchCacheTest, AMatchIsReadBackWhileNothingItCameFromChanged) {
    const FontMatchCache read = FontMatchCache::Read(cachePath_, kEnvironment);
    const CachedMatch* match = read.Find(kKey);
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->file, Font());
    EXPECT_EQ(match->index, 2);
    EXPECT_EQ(read.Find(MatchKey{"Arial", 700, true}), nullptr);
    EXPECT_EQ(read.Find(MatchKey{"Arial", 400, false}), nullptr);
}

TEST_F(FontMatchCacheTest, AnyChangeToWhatTheMatchesCameFromLeavesTheFileAside) {
    struct Case {
        const char* what;
        std::function<void(FontMatchCacheTest&)> change;
        std::string environment = kEnvironment;
    };
    const Case cases[] = {
        {"a font added to the folder",
         [](FontMatchCacheTest& t) { Put((t.dir_ / "fonts" / "new.ttf").string(), "x"); }},
        {"the font file rewritten", [](FontMatchCacheTest& t) { Put(t.Font(), "other outlines"); }},
        {"the font file removed", [](FontMatchCacheTest& t) { fs::remove(t.Font()); }},
        {"a user configuration written where there was none",
         [](FontMatchCacheTest& t) { Put(t.UserConf(), "<fontconfig/>"); }},
        {"another environment", [](FontMatchCacheTest&) {}, "fontconfig 21400 LANG=tr_TR.UTF-8"},
        {"the file cut short",
         [](FontMatchCacheTest& t) {
             fs::resize_file(t.cachePath_, fs::file_size(t.cachePath_) - 3);
         }},
        {"not a cache file",
         [](FontMatchCacheTest& t) { Put(t.cachePath_, "[Options]\nBuiltIn=0\n"); }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.change(*this);
        EXPECT_EQ(FontMatchCache::Read(cachePath_, c.environment).Find(kKey), nullptr) << c.what;
    }
}

TEST_F(FontMatchCacheTest, NamesAFieldCannotHoldAreNotKept) {
    FontMatchCache cache = FontMatchCache::Read(cachePath_, kEnvironment);
    cache.Add({"Ari\tal", 400, false}, {Font(), 0}, {Font()});
    cache.Add({"Mono", 400, false}, {Font() + "\nM\tx", 0}, {Font()});
    ASSERT_TRUE(cache.Write(cachePath_));
    const FontMatchCache read = FontMatchCache::Read(cachePath_, kEnvironment);
    EXPECT_NE(read.Find(kKey), nullptr);
    EXPECT_EQ(read.Find(MatchKey{"Ari\tal", 400, false}), nullptr);
    EXPECT_EQ(read.Find(MatchKey{"Mono", 400, false}), nullptr);
    EXPECT_EQ(read.Find(MatchKey{"x", 0, false}), nullptr);
}

TEST_F(FontMatchCacheTest, ACacheThatCannotBeWrittenCostsNothingElse) {
    Put((dir_ / "blocked").string(), "a file where the folder would be");
    const FontMatchCache cache = FontMatchCache::Read(cachePath_, kEnvironment);
    EXPECT_FALSE(cache.Write((dir_ / "blocked" / "font-matches").string()));
    EXPECT_FALSE(cache.Write(""));
}

}  // namespace
}  // namespace tp::fonts
