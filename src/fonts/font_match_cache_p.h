#pragma once
// Internal to the toolkit: not part of its API.

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/export.h"

// The faces fontconfig matched for requests, kept in a file between runs. Loading fontconfig's
// configuration (parsing its XML files) and matching are two fifths of a one-page job; a run whose
// requests are all in the file never loads it. The file is taken only while everything the
// matches came from is as it was: each of fontconfig's configuration files and font folders (and
// the folders they are in) by time and size, the places a user's configuration would be, the
// environment variables fontconfig reads and its version. Any change, and the file is left aside
// and made again from fontconfig's answers.
namespace tp::fonts {

struct CachedMatch {
    std::string file;
    int index = 0;
};

// Family, weight, italic.
using MatchKey = std::tuple<std::string, int, bool>;

class TP_HIDDEN FontMatchCache {
  public:
    // The cache's file: $XDG_CACHE_HOME/tagprint/font-matches, else ~/.cache/tagprint/...; empty
    // when there is neither (nothing is then kept).
    static std::string DefaultPath();
    // What fontconfig reads beside its files: the environment and its version, one text.
    static std::string CurrentEnvironment();

    // The file at `path` when it was made with `environment` and nothing it lists has changed;
    // else an empty cache that will list `environment`.
    static FontMatchCache Read(const std::string& path, const std::string& environment);

    const CachedMatch* Find(const MatchKey& key) const;
    // Adds a match fontconfig gave, with the paths its answer came from (files and folders);
    // each path's state is taken now.
    void Add(const MatchKey& key, const CachedMatch& match, const std::vector<std::string>& paths);
    // Writes the file (by the output writer, so a run at the same time reads the old or the
    // new file); false when it cannot, which costs only the next run's time.
    bool Write(const std::string& path) const;

  private:
    std::string environment_;
    std::map<std::string, std::string> stamps_;  // path -> its state when the matches were made
    std::map<MatchKey, CachedMatch> matches_;
};

// A path's state as the cache compares it: kind, modification time and size; "-" when missing.
TP_HIDDEN std::string PathStamp(const std::string& path);

}  // namespace tp::fonts
