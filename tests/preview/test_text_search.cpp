#include <gtest/gtest.h>

#include <map>

#include "pages/text_search_p.h"

namespace tp::preview {
namespace {

// A run of `text` drawn from (x, y) in characters `width` wide and `height` high.
TextRun Drawn(const QString& text, double x, double y, double width = 10, double height = 20) {
    TextRun run{text, {}};
    // One box per character: "ds" drawn from x = 30 gets boxes at 30 and 40, each 10 wide.
    for (int i = 0; i < text.size(); ++i) run.boxes.emplace_back(x + i * width, y, width, height);
    return run;
}

TEST(FindOnPage, ReadsTheRunsAsLines) {
    struct Case {
        const char* name;
        PageText runs;
        QString needle;
        bool caseSensitive;
        // A match has one box for each run it touches, not one for each letter: five letters of 10
        // give a single box 50 wide.
        std::vector<std::vector<QRectF>> expected;  // the boxes of each match
    };
    // Position decides how runs are joined. "See" ends at 30 where "ds" begins, so they form one
    // word; "Total" ends at 50 and the next run starts at 120, so a blank is read between them. A
    // run lower down or further left does not continue the word.
    const Case cases[] = {
        {"one run", {Drawn("Seeds 335", 100, 50)}, "Seeds", false, {{QRectF(100, 50, 50, 20)}}},
        {"letter case ignored", {Drawn("SEEDS", 0, 0)}, "seeds", false, {{QRectF(0, 0, 50, 20)}}},
        {"letter case kept", {Drawn("SEEDS", 0, 0)}, "seeds", true, {}},
        {"two occurrences",
         {Drawn("ab ab", 0, 0)},
         "ab",
         false,
         {{QRectF(0, 0, 20, 20)}, {QRectF(30, 0, 20, 20)}}},
        {"occurrences do not overlap", {Drawn("aaa", 0, 0)}, "aa", false, {{QRectF(0, 0, 20, 20)}}},
        {"a word drawn in two pieces",
         {Drawn("See", 0, 0), Drawn("ds", 30, 0)},
         "Seeds",
         false,
         {{QRectF(0, 0, 30, 20), QRectF(30, 0, 20, 20)}}},
        {"pieces apart on one line read with a blank",
         {Drawn("Total", 0, 0), Drawn("4,996.50", 120, 0)},
         "Total 4",
         false,
         {{QRectF(0, 0, 50, 20), QRectF(120, 0, 10, 20)}}},
        {"pieces apart are not one word",
         {Drawn("Total", 0, 0), Drawn("s", 120, 0)},
         "Totals",
         false,
         {}},
        {"a new line is not the line before",
         {Drawn("Gar", 0, 0), Drawn("den", 0, 30)},
         "Garden",
         false,
         {}},
        {"a run further left starts a new line",
         {Drawn("den", 100, 0), Drawn("Gar", 0, 0)},
         "denGar",
         false,
         {}},
        {"nothing to look for", {Drawn("abc", 0, 0)}, "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TextMatch> found = FindOnPage(7, c.runs, c.needle, c.caseSensitive);
        // The count is asserted first because the loop uses the same index into the expected list.
        ASSERT_EQ(found.size(), c.expected.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].page, 7);
            EXPECT_EQ(found[i].onPage, static_cast<int>(i));
            EXPECT_EQ(found[i].boxes, c.expected[i]);
        }
    }
}

// Pages with "Seeds" on pages 2 and 4 (twice on 4), the reader counting its reads.
class JobSearchTest : public ::testing::Test {
  protected:
    JobSearch Make(int start, const QString& needle = "Seeds") {
        // The reader captures the fixture to count its reads, so the search must not outlive the
        // test.
        return JobSearch(
            5,
            [this](int page) {
                ++reads[page];
                if (page == 2) return PageText{Drawn("Seeds", 0, 0)};
                if (page == 4) return PageText{Drawn("Seeds and Seeds", 0, 0)};
                return PageText{Drawn("Tools", 0, 0)};
            },
            needle, start);
    }
    std::map<int, int> reads;
};

TEST_F(JobSearchTest, FromTheCurrentPageOnThenFromTheFirst) {
    JobSearch search = Make(4);
    EXPECT_TRUE(search.Step(std::chrono::steady_clock::duration::zero()));  // one page a step
    EXPECT_EQ(search.searched(), 1);
    ASSERT_EQ(search.matches().size(), 2u);  // page 4 first: what follows the page shown
    EXPECT_EQ(search.FirstFrom(4), 0u);
    EXPECT_EQ(reads, (std::map<int, int>{{4, 1}}));
    // Step returns true while pages remain, so the loop body has nothing to do.
    while (search.Step(std::chrono::steady_clock::duration::zero())) {
    }
    EXPECT_TRUE(search.finished());
    ASSERT_EQ(search.matches().size(), 3u);
    // In page order, whatever the order they were found in.
    EXPECT_EQ(search.matches()[0].page, 2);
    EXPECT_EQ(search.matches()[1].page, 4);
    EXPECT_EQ(search.matches()[2].onPage, 1);
    // The same match had index 1 after the first step. Finding page 2 later moved it to 2, so an
    // index does not last while the search runs, but page and onPage do.
    EXPECT_EQ(search.IndexOf(4, 1), 2u);
    EXPECT_EQ(search.IndexOf(3, 0), std::nullopt);
    EXPECT_EQ(search.FirstFrom(3), 1u);
    EXPECT_EQ(search.FirstFrom(5), 0u);  // none after page 5: round to the first
    for (int page = 1; page <= 5; ++page) EXPECT_EQ(reads[page], 1) << "page " << page;
}

TEST_F(JobSearchTest, NothingToLookForReadsNothing) {
    JobSearch search = Make(1, "");
    EXPECT_TRUE(search.finished());
    EXPECT_FALSE(search.Step(std::chrono::seconds(1)));
    EXPECT_TRUE(search.matches().empty());
    EXPECT_TRUE(reads.empty());
}

// MayHold rules a page out only where FindOnPage finds nothing: whatever FindOnPage puts
// between runs (a blank, a line break) cannot hide an occurrence from it.
TEST(MayHold, RulesOutOnlyPagesWithoutTheText) {
    struct Case {
        const char* name;
        std::u32string plain;  // the page's runs one after another
        QString needle;
        bool caseSensitive;
        bool mayHold;
    } cases[] = {
        {"there", U"Seeds 335", "Seeds", false, true},
        {"not there", U"Tools 335", "Seeds", false, false},
        {"letter case ignored", U"SEEDS", "seeds", false, true},
        {"letter case kept", U"SEEDS", "seeds", true, false},
        {"across two runs", U"Seeds", "See ds", false, true},  // "See" and "ds" apart
        {"a blank between runs read as one", U"Total4,996.50", "Total 4", false, true},
        {"a line between runs read as one", U"GarAden", "Gar\nA", false, true},
        {"blanks alone", U"abc", "  ", false, true},
        {"beyond the first plane", U"\U0001D400bc", QString::fromUcs4(U"\U0001D400b"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MayHold(c.plain, c.needle, c.caseSensitive), c.mayHold);
    }
}

TEST_F(JobSearchTest, PagesThatCannotHoldTheTextAreNotReadForTheirBoxes) {
    std::map<int, int> plainReads;
    JobSearch search(
        5,
        [this](int page) {
            ++reads[page];
            if (page == 2) return PageText{Drawn("Seeds", 0, 0)};
            if (page == 4) return PageText{Drawn("Seeds and Seeds", 0, 0)};
            return PageText{Drawn("Tools", 0, 0)};
        },
        "seeds", 1, false,
        [&plainReads](int page) {
            ++plainReads[page];
            return std::u32string(page == 2 ? U"Seeds" : page == 4 ? U"Seeds and Seeds" : U"Tools");
        });
    while (search.Step(std::chrono::seconds(1))) {
    }
    ASSERT_EQ(search.matches().size(), 3u);
    EXPECT_EQ(search.matches()[0].page, 2);
    EXPECT_EQ(search.matches()[2].page, 4);
    EXPECT_EQ(reads, (std::map<int, int>{{2, 1}, {4, 1}}));
    EXPECT_EQ(plainReads.size(), 5u);
}

// The first argument counts from 0 and the text from 1, so 2 gives "match 3". While pages remain,
// having found nothing is not yet reported as "no match".
TEST(SearchStatus, Words) {
    EXPECT_EQ(SearchStatus(0, 12, 100, 100), "match 1 of 12");
    EXPECT_EQ(SearchStatus(std::nullopt, 0, 100, 100), "no match");
    EXPECT_EQ(SearchStatus(2, 5, 40, 10000), "match 3 of 5 (searching page 40 of 10000)");
    EXPECT_EQ(SearchStatus(std::nullopt, 0, 40, 10000), "searching page 40 of 10000");
}

}  // namespace
}  // namespace tp::preview
