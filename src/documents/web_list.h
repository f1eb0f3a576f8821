// The list for the board's web site, as an HTML page and as JSON. Both take
// the same plain data, in the master list's order, and write as they go, so
// memory stays the same however large the board:
//   writeHeader, addAdRow for each row of the ad, addIndexEntry for each
//   category, then for each category beginCategory, addFile for each of its
//   files in the list's order, endCategory; last writeTotals.
// Every text is the board's own, in code page 437: the writers convert and
// escape it (documents/web_text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "documents/count_format.h"
#include "platform/clock.h"
#include "platform/dos_text.h"

namespace kel {

// The update stamp as the master list writes it, and as ISO 8601 with the
// offset from UTC ("1992-12-21T21:05:00-05:00").
struct WebStamp {
  std::string text;
  std::string iso;
};

// "1992-12-21T21:05:00-05:00".
std::string isoStamp(const LocalMoment& moment);

struct WebCategory {
  std::string_view directory, areaCode, description;
  Tally tally;
};

// One file line of the list, taken apart.
struct WebFile {
  std::string_view name;
  int64_t size = 0;
  std::optional<LocalDate> date;  // none when the line holds no readable date
  std::string_view description;
};

class WebList {
 public:
  // The text goes to `out`, which the caller has opened and closes;
  // messages name the document `name`. Each step that returns bool is false
  // with "cannot write: "NAME": reason" in *err once a write has failed.
  WebList(DosWriter& out, std::string name) : out_(out), name_(std::move(name)) {}
  virtual ~WebList() = default;

  virtual bool writeHeader(std::string_view bbsName, const WebStamp& stamp, std::string* err) = 0;
  // A row of the ad, 80 characters as the master list holds it.
  virtual void addAdRow(std::string_view row) = 0;
  // `number` counts the categories from 0, in the Category File's order.
  virtual void addIndexEntry(size_t number, const WebCategory& category) = 0;
  virtual bool beginCategory(size_t number, const WebCategory& category, std::string* err) = 0;
  virtual void addFile(const WebFile& file) = 0;
  virtual bool endCategory(std::string* err) = 0;
  virtual bool writeTotals(const Tally& totals, std::string* err) = 0;

 protected:
  // Writes the text held so far and empties it; false once a write failed.
  bool flush(std::string* err);
  // The same once the text has grown to a piece worth a write; a failed
  // write is told by the next flush.
  void handOn();

  DosWriter& out_;
  const std::string name_;
  std::string text_;  // the text made since the last flush
};

// A standalone HTML5 page: an inline stylesheet, no script, nothing from
// elsewhere; readable on a narrow screen.
class HtmlList final : public WebList {
 public:
  using WebList::WebList;
  bool writeHeader(std::string_view bbsName, const WebStamp& stamp, std::string* err) override;
  void addAdRow(std::string_view row) override;
  void addIndexEntry(size_t number, const WebCategory& category) override;
  bool beginCategory(size_t number, const WebCategory& category, std::string* err) override;
  void addFile(const WebFile& file) override;
  bool endCategory(std::string* err) override;
  bool writeTotals(const Tally& totals, std::string* err) override;

 private:
  enum class Part { kHeader, kAd, kIndex, kSections };
  void moveTo(Part part);
  Part part_ = Part::kHeader;
  bool open_ = false;  // a category's table is open
};

// The same as data, in the form doc/kel_lst-list.schema.json describes.
class JsonList final : public WebList {
 public:
  using WebList::WebList;
  bool writeHeader(std::string_view bbsName, const WebStamp& stamp, std::string* err) override;
  void addAdRow(std::string_view row) override;
  void addIndexEntry(size_t, const WebCategory&) override {}
  bool beginCategory(size_t number, const WebCategory& category, std::string* err) override;
  void addFile(const WebFile& file) override;
  bool endCategory(std::string* err) override;
  bool writeTotals(const Tally& totals, std::string* err) override;

 private:
  void endAd();
  int adRows_ = -1;  // -1: the ad's array not begun
  bool firstCategory_ = true;
  bool firstFile_ = true;
};

}  // namespace kel
