/*
 * Starts the night's documents, then writes their headings, new-file sections and totals. start()
 * must come first: it fills the optional lists and web_, which the later methods dereference or
 * loop over. The run then writes the headings, lets the category passes add their lines, and asks
 * for the totals last. A step that fails returns false at once, leaving later documents untouched.
 */
#include "run/night_documents.h"

#include <functional>

#include "documents/bulletin.h"
#include "documents/update_stamp.h"
#include "listing/web_lists.h"

namespace kel {

bool NightDocuments::start(const BoardFiles& files, Journal& journal,
                           const std::optional<LocalDate>& newSince, std::string* err) {
  if (!createDocument(end_.list, files.list, journal, err) ||
      !createDocument(end_.bulletin, files.bulletin, journal, err)) {
    return false;
  }
  if (files.utf8Copy.used()) {
    if (!createDocument(end_.utf8Copy, files.utf8Copy, journal, err)) return false;
    // Set before the heading is written, so the copy gets the list's bytes from the first one on.
    // The lambda holds this, which is why the object must not be copied.
    end_.list.writer.setMirror([this](std::string_view bytes) { utf8_.add(bytes); });
  }
  list_.emplace(end_.list.writer, end_.list.target);
  if (files.newList.used()) {
    if (!createDocument(end_.newList, files.newList, journal, err)) return false;
    // newSince is dereferenced unchecked: the caller must give a date whenever a new-files list is
    // named.
    newList_.emplace(end_.newList.writer, end_.newList.target, *newSince);
  }
  if (files.html.used()) {
    if (!createDocument(end_.html, files.html, journal, err)) return false;
    // web_ points into the optionals themselves, so neither may be emplaced again while web_ is in
    // use.
    web_.push_back(&html_.emplace(end_.html.writer, end_.html.target));
  }
  if (files.json.used()) {
    if (!createDocument(end_.json, files.json, journal, err)) return false;
    web_.push_back(&json_.emplace(end_.json.writer, end_.json.target));
  }
  return true;
}

bool NightDocuments::writeHeadings(const Settings& settings, const BoardFiles& files,
                                   const LocalMoment& now, const BoardInputs& inputs,
                                   Warnings* warnings, std::string* err) {
  std::string stamp = makeUpdateStamp(now);
  const WebStamp webStamp{stamp, isoStamp(now)};
  for (WebList* w : web_) {
    if (!w->writeHeader(settings.bbsName(), webStamp, err)) return false;
  }
  if (!list_->writeListHeader(settings.bbsName(), stamp, err) ||
      (newList_ && !newList_->writeListHeader(settings.bbsName(), stamp, err)) ||
      !writeBulletinHeader(end_.bulletin.writer, end_.bulletin.target, settings.bbsName(), stamp,
                           err)) {
    return false;
  }
  if (settings.bbsAdUsed()) {
    auto toTheWeb = [this](std::string_view row) {
      for (WebList* w : web_) w->addAdRow(row);
    };
    // One reading of the ad serves the master list and, row by row through toTheWeb, the web
    // lists, whose headers are already written.
    if (!list_->copyBbsAd(files.bbsAd, *warnings, err,
                          web_.empty() ? nullptr : std::function(toTheWeb))) {
      return false;
    }
    // What the ad loses is told once, for all the documents it is in.
    if (std::string cut = bbsAdCutWarning(files.bbsAd, list_->bbsAdCut()); !cut.empty()) {
      warnings->add(WarningKind::kCut, std::move(cut));
    }
    // An ad the master list could not read is not tried again.
    if (newList_ && warnings->count(WarningKind::kBbsAd) == 0 &&
        !newList_->copyBbsAd(files.bbsAd, *warnings, err)) {
      return false;
    }
  }
  // The page's index: every count is known from the one read.
  for (WebList* w : web_) {
    for (size_t i = 0; i < inputs.categories.entries.size(); ++i) {
      // The same i picks the category and its tally, so the two must stay in step.
      w->addIndexEntry(i, webCategoryOf(inputs.categories.entries[i], inputs.records.tally(i)));
    }
  }
  return true;
}

bool NightDocuments::addNewFiles(const CategoryEntry& entry, const std::string& newFile,
                                 std::string* err) {
  // Call only when listsNewFiles() is true, as newList_ is not checked here.
  return newList_->addCategory(entry.description, newFile, err);
}

bool NightDocuments::writeTotals(const Tally& bbsTally, Warnings* warnings, std::string* err) {
  if (!list_->writeListTotals(bbsTally, err)) return false;
  for (WebList* w : web_) {
    if (!w->writeTotals(bbsTally, err)) return false;
  }
  if (newList_) {
    if (!newList_->writeListTotals(err)) return false;
    // One warning carries the whole count: 3 undated lines give one warning, none gives no
    // warning.
    if (const int64_t n = newList_->undated(); n > 0) {
      warnings->add(WarningKind::kUndated, undatedWarning(n));
    }
  }
  return writeBulletinTotals(end_.bulletin.writer, end_.bulletin.target, bbsTally, err);
}

}  // namespace kel
