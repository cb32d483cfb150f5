#pragma once
// Internal to the toolkit: not part of its API.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Web addresses in printed text, which documents asked to carry links make into links.
namespace tp::pdf {

struct WebAddress {
    std::size_t begin, end;  // the characters of the text the address covers
    std::string uri;         // what the link leads to, ASCII
};

// The addresses in `text`: words beginning with "http://", "https://" or "www." (which leads to
// https://), up to the next blank, without the punctuation that ends a sentence or a closing
// bracket the address did not open. Characters beyond ASCII are percent-encoded as UTF-8.
std::vector<WebAddress> FindWebAddresses(std::u32string_view text);

}  // namespace tp::pdf
