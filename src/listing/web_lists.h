// The web page's and the JSON's share of a category pass: the category's
// fields and its file lines, taken apart for the web lists.
#pragma once

#include <string_view>

#include "documents/count_format.h"
#include "documents/web_list.h"
#include "input/category_file.h"

namespace kel {

// A line of the sorted work file (its line end included) as the web lists
// show it: the file name (columns 0-12), the size the counts use (columns
// 13-20), the date (columns 23-30) when it is one, and the rest as the
// description. A line without a readable date keeps whatever stands in the
// date's columns in its description, so that nothing the list shows is
// lost.
WebFile webFileOf(std::string_view workLine);

WebCategory webCategoryOf(const CategoryEntry& entry, const Tally& tally);

}  // namespace kel
